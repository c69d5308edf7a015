/*
 * Keeps recovery copies in one folder and tells running editors from ended ones by flock on
 * per-process lock files. A RecoveryStore claims a unique base on its first Write. Each copy is
 * written under a new numbered stem, then the side file is switched to it, and only then are older
 * files removed. DeadCopies scans for bases whose lock can be taken, deletes those that never
 * finished a copy, and returns the rest as RecoveryCopy objects. Each of those owns the lock
 * descriptor until Discard or destruction.
 */
#include "RecoveryStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <utility>

#include "ChannelDatabase.h"
#include "DatabaseFiles.h"
#include "DefaultDatabaseFile.h"
#include "FileUtil.h"
#include "Prompter.h"

namespace cf {

namespace {

constexpr const char* kInfoSuffix = ".info";
constexpr const char* kLockSuffix = ".lock";
// Equals the length of ".info" and of ".lock"; DeadCopies cuts exactly this many characters to get
// the base.
constexpr size_t kSuffixLength = 5;  // both suffixes
// Attempts at a free name when another process claimed the same pid and second.
constexpr int kClaimAttempts = 100;

std::string Join(const std::string& dir, const std::string& name) { return dir + "/" + name; }

bool EndsWith(const std::string& text, const char* suffix) {
    const std::string_view s(suffix);
    // Strictly longer, so a name that is only the suffix never yields an empty base.
    return text.size() > s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

std::vector<std::string> FileNames(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        // Dot names are skipped, which hides "." and ".." and the ".claim-" temporaries that Claim
        // creates.
        if (!name.empty() && name[0] != '.') names.push_back(name);
    }
    ::closedir(d);
    return names;
}

// An open, exclusively locked descriptor of path, or -1 when another process
// holds the lock (or the file cannot be opened).
int TryLock(const std::string& path) {
    // O_CREAT lets a base that has a side file but no lock file still be locked and offered.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Deletes the files of copy base except its side file, its lock file and keep.
void DeleteCopyFiles(const std::string& dir, const std::string& base,
                     const std::set<std::string>& keep = {}) {
    const std::string prefix = base + ".";
    for (const std::string& name : FileNames(dir)) {
        // The dot after base keeps base "12-34" from matching "12-345.info" or "12-34-1.lock".
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name == base + kInfoSuffix || name == base + kLockSuffix || keep.count(name)) continue;
        ::unlink(Join(dir, name).c_str());
    }
}

}  // namespace

std::string DefaultRecoveryDir() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored. An empty result makes Claim fail, so no copy is ever
    // written.
    if (state && *state == '/') return std::string(state) + "/ChanForge/recovery";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/state/ChanForge/recovery";
    return {};
}

// ---- RecoveryCopy ------------------------------------------------------------------

RecoveryCopy::RecoveryCopy(std::string dir, std::string base, RecoveryInfo info, int lockFd)
    : m_dir(std::move(dir)), m_base(std::move(base)), m_info(std::move(info)), m_lockFd(lockFd) {}

RecoveryCopy::RecoveryCopy(RecoveryCopy&& other) noexcept
    : m_dir(std::move(other.m_dir)),
      m_base(std::move(other.m_base)),
      m_info(std::move(other.m_info)),
      m_lockFd(std::exchange(other.m_lockFd, -1)) {}

RecoveryCopy& RecoveryCopy::operator=(RecoveryCopy&& other) noexcept {
    if (this != &other) {
        Release();
        m_dir = std::move(other.m_dir);
        m_base = std::move(other.m_base);
        m_info = std::move(other.m_info);
        m_lockFd = std::exchange(other.m_lockFd, -1);
    }
    return *this;
}

RecoveryCopy::~RecoveryCopy() { Release(); }

void RecoveryCopy::Release() {
    // Closing the descriptor drops the flock, and the copy can be offered to other editors again.
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_lockFd = -1;
}

bool RecoveryCopy::Load(ChannelDatabase& db) const {
    if (!LoadDefaultFile(db, Join(m_dir, m_info.snapshotFile), true)) return false;
    if (m_info.userDataFile.empty()) return true;
    const std::string path = Join(m_dir, m_info.userDataFile);
    std::vector<uint8_t> chain;
    if (!ReadWholeFile(path, chain)) {
        db.prompter().message(std::string(kMsgCannotRead) + "\"" + path + "\"");
        // Reset, so db never keeps the nodes without their user data.
        db.Reset();
        return false;
    }
    if (!ReadUserDataChain(db, chain, 0)) {
        db.Reset();
        return false;
    }
    return true;
}

void RecoveryCopy::Discard() {
    if (m_lockFd < 0) return;  // moved from, or discarded already
    ::unlink(Join(m_dir, m_base + kInfoSuffix).c_str());
    // With the side file removed first, an interrupted Discard leaves at worst a base with no side
    // file. DeadCopies deletes such a base instead of offering it. The lock file goes last, so the
    // lock guards every deletion.
    DeleteCopyFiles(m_dir, m_base);
    ::unlink(Join(m_dir, m_base + kLockSuffix).c_str());
    Release();
}

// ---- RecoveryStore -----------------------------------------------------------------

RecoveryStore::RecoveryStore(std::string dir) : m_dir(std::move(dir)) {}

RecoveryStore::~RecoveryStore() {
    // The lock file is unlinked while still locked, matching the rule in Claim that no other
    // process finds it unlocked under its name.
    Delete();
    if (m_lockFd >= 0) {
        ::unlink(Join(m_dir, m_base + kLockSuffix).c_str());
        ::close(m_lockFd);
    }
}

// The lock file is locked before it appears under its name, so no other
// process ever finds it unlocked while this one runs.
bool RecoveryStore::Claim() {
    if (m_lockFd >= 0) return true;
    if (m_dir.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(m_dir, ec);
    if (ec) return false;
    // Pid 4711 at second T tries "4711-T", then "4711-T-1", "4711-T-2" and so on.
    const std::string stem = std::to_string(::getpid()) + "-" + std::to_string(std::time(nullptr));
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        const std::string base = attempt ? stem + "-" + std::to_string(attempt) : stem;
        std::string tmp = Join(m_dir, ".claim-XXXXXX");
        const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        // The temporary is locked before it gets its real name. link fails with EEXIST rather than
        // replacing a name another process owns, and the lock then covers the lock file, which is
        // the same inode.
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const bool linked =
            locked && ::link(tmp.c_str(), Join(m_dir, base + kLockSuffix).c_str()) == 0;
        // Saved before unlink can overwrite errno.
        const int err = errno;
        ::unlink(tmp.c_str());
        if (linked) {
            m_lockFd = fd;
            m_base = base;
            return true;
        }
        ::close(fd);
        // Only a taken name retries with the next suffix; any other failure ends the claim.
        if (!locked || err != EEXIST) return false;
    }
    return false;
}

bool RecoveryStore::Write(const RecoveryFiles& files, const std::string& originalPath,
                          const std::string& kind, int64_t writtenAt) {
    if (!Claim()) return false;
    // The number only advances after a successful write: the first copy is "B.1.ddd", the next
    // "B.2.ddd".
    const std::string stem = m_base + "." + std::to_string(m_sequence + 1);
    RecoveryInfo info{originalPath, kind, writtenAt, stem + ".ddd",
                      files.userData.empty() ? std::string() : stem + ".udc"};
    const std::string text = FormatRecoveryInfo(info);
    bool ok = WriteFileAtomically(Join(m_dir, info.snapshotFile), files.snapshot);
    if (ok && !info.userDataFile.empty())
        ok = WriteFileAtomically(Join(m_dir, info.userDataFile), files.userData);
    // The side file goes last. Until its rename it still names the previous copy, so a crash keeps
    // that copy whole.
    if (ok) ok = WriteFileAtomically(Join(m_dir, m_base + kInfoSuffix), text.data(), text.size());
    if (!ok) {
        // The previous copy, if any, is still the one the side file names.
        DeleteCopyFiles(m_dir, m_base, {m_snapshotFile, m_userDataFile});
        return false;
    }
    ++m_sequence;
    m_snapshotFile = info.snapshotFile;
    m_userDataFile = info.userDataFile;
    m_hasCopy = true;
    // Now the new files are kept and every older numbered file of this base is deleted.
    DeleteCopyFiles(m_dir, m_base, {m_snapshotFile, m_userDataFile});
    return true;
}

void RecoveryStore::Delete() {
    // An empty base means Claim never succeeded and nothing of this process is on disk.
    if (m_base.empty()) return;
    m_hasCopy = false;
    ::unlink(Join(m_dir, m_base + kInfoSuffix).c_str());
    DeleteCopyFiles(m_dir, m_base);
    m_snapshotFile.clear();
    m_userDataFile.clear();
}

std::vector<RecoveryCopy> RecoveryStore::DeadCopies() const {
    std::set<std::string> bases;
    for (const std::string& name : FileNames(m_dir))
        if (EndsWith(name, kInfoSuffix) || EndsWith(name, kLockSuffix))
            bases.insert(name.substr(0, name.size() - kSuffixLength));
    std::vector<RecoveryCopy> copies;
    for (const std::string& base : bases) {
        if (base == m_base) continue;
        // A lock that can be taken means no running process holds it.
        const int fd = TryLock(Join(m_dir, base + kLockSuffix));
        if (fd < 0) continue;  // its process is running
        const std::string infoPath = Join(m_dir, base + kInfoSuffix);
        if (!FileExists(infoPath)) {
            // Never completed a copy: nothing to offer, nothing worth keeping.
            DeleteCopyFiles(m_dir, base);
            ::unlink(Join(m_dir, base + kLockSuffix).c_str());
            ::close(fd);
            continue;
        }
        std::vector<uint8_t> text;
        RecoveryInfo info;
        if (!ReadWholeFile(infoPath, text) ||
            !ParseRecoveryInfo(
                std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), info)) {
            ::close(fd);
            continue;
        }
        // The RecoveryCopy now owns fd and closes it when it is released.
        copies.emplace_back(m_dir, base, std::move(info), fd);
    }
    // Newest first; equal times keep the sorted base-name order of the set.
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCopy& a, const RecoveryCopy& b) {
                         return a.Info().writtenAt > b.Info().writtenAt;
                     });
    return copies;
}

}  // namespace cf
