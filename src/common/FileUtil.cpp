/*
 * Whole-file reading, crash-safe replacement writing, an existence test and a three-character
 * extension helper, built on stdio and POSIX calls. WriteFileAtomically writes a temporary sibling
 * of the target, flushes it to disk and only then renames it over the target, so the target holds
 * either its old content or the complete new one.
 */
#include "FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>

namespace cf {

// out is cleared first and may hold part of the file when false is returned.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = true;
    uint8_t chunk[65536];
    for (;;) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        out.insert(out.end(), chunk, chunk + n);
        // A short read means end of file or an error; ferror tells the two apart.
        if (n < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop continues until
// all n bytes are out.
static bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    std::string tmp = path + ".tmp-XXXXXX";
    // mkstemp creates the file and replaces the XXXXXX in tmp in place with the unique name it
    // chose.
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;
    // Keep the permissions an existing target had; a new file gets the usual 0666 & ~umask.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        // The umask can only be read by setting it, so it is set to 0 and restored at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // fsync comes before rename so the new name never points at data still held only in the cache.
    bool ok = WriteAll(fd, static_cast<const uint8_t*>(data), size) && ::fsync(fd) == 0;
    // close runs even when writing failed, and a failing close also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed and the target stays untouched.
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// There is no dot check: "list.UDF" gives "udf" and "ABC" gives "abc".
std::string LowerExtension3(const std::string& path) {
    if (path.size() < 3) return {};
    std::string ext = path.substr(path.size() - 3);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace cf
