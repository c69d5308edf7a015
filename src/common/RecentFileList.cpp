/*
 * Keeps the recent-files list in memory and mirrors it into the profile's numbered entries after
 * every change. The constructor reads the slots, Add and Remove edit the vector and then call
 * Store, which rewrites every slot, and TakeForOpening drops an entry whose file has disappeared.
 */
#include "RecentFileList.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "FileUtil.h"
#include "Profile.h"
#include "Prompter.h"

namespace cf {

namespace {

// Slot 0 maps to "File1", slot 7 to "File8".
std::string EntryName(size_t slot) {
    char entry[16];
    std::snprintf(entry, sizeof entry, kRecentFileEntryFormat, int(slot + 1));
    return entry;
}

}  // namespace

std::string AbsolutePath(const std::string& path) {
    // An empty path stays empty, which Add then ignores.
    if (path.empty()) return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // Without a working directory the path is kept as it was given.
    if (error) return path;
    return absolute.lexically_normal().string();
}

RecentFileList::RecentFileList(Profile& profile) : m_profile(profile) {
    for (size_t slot = 0; slot < kRecentFileCount; ++slot) {
        std::string path = m_profile.get(kRecentFileSection, EntryName(slot));
        // Gaps close up: File1 and File3 set with File2 empty load as two entries.
        if (path.empty() || std::find(m_files.begin(), m_files.end(), path) != m_files.end())
            continue;
        m_files.push_back(std::move(path));
    }
}

void RecentFileList::Add(const std::string& path) {
    const std::string absolute = AbsolutePath(path);
    if (absolute.empty()) return;
    // Any older entry for the same absolute path is removed before the insert, so it moves to the
    // top instead of appearing twice.
    m_files.erase(std::remove(m_files.begin(), m_files.end(), absolute), m_files.end());
    m_files.insert(m_files.begin(), absolute);
    if (m_files.size() > kRecentFileCount) m_files.resize(kRecentFileCount);
    Store();
}

bool RecentFileList::Remove(const std::string& path) {
    // Matches the string exactly; unlike Add, this does not make path absolute first.
    const auto it = std::find(m_files.begin(), m_files.end(), path);
    if (it == m_files.end()) return false;
    m_files.erase(it);
    Store();
    return true;
}

std::optional<std::string> RecentFileList::TakeForOpening(size_t index, Prompter& prompter) {
    if (index >= m_files.size()) return std::nullopt;
    // Copied rather than referenced, because Remove erases the vector element a reference would
    // point at.
    const std::string path = m_files[index];
    if (FileExists(path)) return path;
    Remove(path);
    prompter.message("\"" + path + "\" no longer exists; it was removed from the Recent Files.");
    return std::nullopt;
}

void RecentFileList::Store() {
    // The profile cannot delete an entry: an unused slot is written empty.
    for (size_t slot = 0; slot < kRecentFileCount; ++slot)
        m_profile.set(kRecentFileSection, EntryName(slot),
                      slot < m_files.size() ? m_files[slot] : std::string());
}

}  // namespace cf
