/*
 * Chooses the folder list dialogs start in and records the last list folder in the profile under
 * kListFolderSection and kListFolderEntry.
 */
#include "ListFolder.h"

#include <filesystem>
#include <system_error>

#include "Profile.h"

namespace cf {

namespace {

// "/a/b/list.udf" gives "/a/b"; a bare file name or an empty path gives "", which IsFolder
// rejects.
std::string FolderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

bool IsFolder(const std::string& folder) {
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

}  // namespace

std::string ListDialogFolder(const Profile& profile, const std::string& currentPath) {
    if (const std::string open = FolderOf(currentPath); IsFolder(open)) return open;
    const std::string last = profile.get(kListFolderSection, kListFolderEntry);
    return IsFolder(last) ? last : std::string();
}

void RememberListFolder(Profile& profile, const std::string& path) {
    std::error_code ec;
    // Made absolute first so a relative name such as "list.udf" still yields a real folder; on
    // error the path is used as given.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    const std::string folder = FolderOf(ec ? path : full.string());
    // A folder that does not exist is never stored.
    if (IsFolder(folder)) profile.set(kListFolderSection, kListFolderEntry, folder);
}

}  // namespace cf
