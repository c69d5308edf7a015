#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cf {

class Profile;
class Prompter;

constexpr const char* kRecentFileSection = "Recent File List";
// Entry names "File1" to "File8"; an empty value is an unused slot.
constexpr const char* kRecentFileEntryFormat = "File%d";
constexpr size_t kRecentFileCount = 8;

// The files opened last, newest first, at most kRecentFileCount of them, kept in
// the profile. Every change is written to the profile at once, so that a crash
// or a second editor started later loses nothing.
class RecentFileList {
public:
    // Reads the list from the profile; empty and repeated entries are skipped.
    explicit RecentFileList(Profile& profile);

    const std::vector<std::string>& Files() const { return m_files; }

    // Puts path (made absolute) at the top; an entry for the same file moves up
    // instead of appearing twice, and the oldest falls off past the limit.
    void Add(const std::string& path);
    // Removes path when it is listed; false when it was not.
    bool Remove(const std::string& path);

    // The file to open for entry index. When that file no longer exists it is
    // removed from the list, the prompter shows
    // "\"<path>\" no longer exists; it was removed from the Recent Files."
    // and nothing is returned; an index past the end also returns nothing.
    std::optional<std::string> TakeForOpening(size_t index, Prompter& prompter);

private:
    void Store();

    Profile& m_profile;
    std::vector<std::string> m_files;
};

// path made absolute against the working directory and lexically normalised
// ("a/./b/../c" -> "a/c"); symbolic links are kept as they were named.
std::string AbsolutePath(const std::string& path);

}  // namespace cf
