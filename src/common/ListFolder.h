#pragma once

#include <string>

namespace cf {

class Profile;

// The folder the dialogs that open or receive a channel list start in: the
// open file's folder, else the last folder a list was opened from or saved to.
inline constexpr const char* kListFolderSection = "Folders";
inline constexpr const char* kListFolderEntry = "Last List Folder";

// currentPath: the open file (may be empty). Empty when neither is known or
// the remembered folder no longer exists.
std::string ListDialogFolder(const Profile& profile, const std::string& currentPath);
// Remembers the folder of path (a list just opened or saved).
void RememberListFolder(Profile& profile, const std::string& path);

}  // namespace cf
