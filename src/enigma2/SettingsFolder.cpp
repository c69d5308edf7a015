/*
 * Decides what a settings path names and reads the files behind it into one Settings. ReadSource
 * picks a case by SourceKindOf; the lamedb and folder cases both go through ReadFolder, which
 * reads the lamedb, then the TV and radio indexes with their bouquets, then an optional
 * satellites.xml, stopping at the first failure. ReadSettings clears out before the read and again
 * after a failed one, so callers never see a partial result.
 */
#include "SettingsFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "FileUtil.h"

namespace cf::e2 {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLamedb = "lamedb";
constexpr const char* kLamedb5 = "lamedb5";
constexpr const char* kSatellitesXml = "satellites.xml";
constexpr const char* kTvIndex = "bouquets.tv";
constexpr const char* kRadioIndex = "bouquets.radio";

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Errors such as a missing file or no permission read as "not a file", so absent optional files
// are skipped rather than reported.
bool IsFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The file's bytes as text; false with error when it cannot be read.
bool ReadText(const fs::path& path, std::string& text, ReadError& error) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path.string(), bytes)) {
        error = {path.string(), 0, "cannot be read"};
        return false;
    }
    text.assign(bytes.begin(), bytes.end());
    return true;
}

bool ReadSatellitesFile(const fs::path& path, Settings& out, ReadError& error) {
    std::string text;
    return ReadText(path, text, error) &&
           ReadSatellitesXml(text, path.string(), out.satellites, error);
}

bool ReadLamedbFile(const fs::path& path, Settings& out, ReadError& error) {
    std::string text;
    if (!ReadText(path, text, error) || !ReadLamedb(text, path.string(), out.lamedb, error))
        return false;
    // Set only after the lamedb parsed, so a satellites.xml source leaves it false.
    out.hasLamedb = true;
    return true;
}

// The userbouquets one index names, each read when its name is plain and its
// file is there.
bool ReadIndex(const fs::path& folder, const char* indexName, bool radio, Settings& out,
               ReadError& error) {
    const fs::path indexPath = folder / indexName;
    // A folder without this index is not an error; it just adds no bouquets.
    if (!IsFile(indexPath)) return true;
    // text is reused for the index and then for each bouquet file, since each is parsed before the
    // next read overwrites it.
    std::string text;
    std::vector<std::string> names;
    if (!ReadText(indexPath, text, error) ||
        !ReadBouquetIndex(text, indexPath.string(), names, error))
        return false;
    for (const std::string& name : names) {
        // Names failing IsPlainFileName are counted and never joined to the folder, so only plain
        // names are looked up there.
        if (!IsPlainFileName(name)) {
            ++out.unsafeBouquetNames;
            continue;
        }
        const fs::path file = folder / name;
        if (!IsFile(file)) {
            ++out.missingBouquetFiles;
            continue;
        }
        FolderBouquet entry;
        entry.radio = radio;
        if (!ReadText(file, text, error) || !ReadBouquet(text, file.string(), entry.bouquet, error))
            return false;
        out.bouquets.push_back(std::move(entry));
    }
    return true;
}

bool ReadFolder(const fs::path& folder, const fs::path& lamedb, Settings& out, ReadError& error) {
    if (!ReadLamedbFile(lamedb, out, error) || !ReadIndex(folder, kTvIndex, false, out, error) ||
        !ReadIndex(folder, kRadioIndex, true, out, error))
        return false;
    const fs::path satellites = folder / kSatellitesXml;
    return !IsFile(satellites) || ReadSatellitesFile(satellites, out, error);
}

bool ReadSource(const std::string& path, Settings& out, ReadError& error) {
    const fs::path source(path);
    switch (SourceKindOf(path)) {
        case SourceKind::SatellitesXml:
            return ReadSatellitesFile(source, out, error);
        case SourceKind::Lamedb:
            // A bare "lamedb" has an empty parent, so the current directory supplies the other
            // files.
            return ReadFolder(source.parent_path().empty() ? fs::path(".") : source.parent_path(),
                              source, out, error);
        case SourceKind::Folder:
            // lamedb5 is preferred when both files are present.
            for (const char* name : {kLamedb5, kLamedb})
                if (IsFile(source / name)) return ReadFolder(source, source / name, out, error);
            error = {path, 0, "holds no \"lamedb\" or \"lamedb5\""};
            return false;
        case SourceKind::None:
            break;
    }
    error = {path, 0, "is not an Enigma2 settings folder, lamedb or satellites.xml"};
    return false;
}

}  // namespace

SourceKind SourceKindOf(const std::string& path) {
    // The name decides first, so a directory called "lamedb" or "*.xml" is not read as a folder;
    // Lower makes the match case-insensitive, and size() > 4 keeps a bare ".xml" out.
    const std::string name = Lower(fs::path(path).filename().string());
    if (name == kLamedb || name == kLamedb5) return SourceKind::Lamedb;
    if (name.size() > 4 && name.substr(name.size() - 4) == ".xml") return SourceKind::SatellitesXml;
    std::error_code ec;
    if (!path.empty() && fs::is_directory(path, ec)) return SourceKind::Folder;
    return SourceKind::None;
}

bool ReadSettings(const std::string& path, Settings& out, ReadError& error) {
    // Reset first so nothing from an earlier call mixes in, and again on failure so out is empty.
    out = Settings{};
    if (ReadSource(path, out, error)) return true;
    out = Settings{};
    return false;
}

}  // namespace cf::e2
