#pragma once

#include <cstdint>
#include <string>

namespace cf {

class Profile;

// Where the backup settings live in the profile.
inline constexpr const char* kBackupSection = "Backups";
inline constexpr const char* kBackupEnabledEntry = "Enabled";
inline constexpr const char* kBackupFolderEntry = "Folder";
inline constexpr const char* kBackupKeepEntry = "Keep";
inline constexpr const char* kBackupVerifyEntry = "Verify";

inline constexpr uint32_t kDefaultBackupsKept = 20;
inline constexpr uint32_t kMaxBackupsKept = 9999;

// The copies a download keeps of the receiver's databases before it overwrites
// them: whether it does, the folder and how many backup files stay there; and
// whether it reads back what it burned, to compare it with what it sent.
struct BackupSettings {
    bool enabled = true;
    std::string folder;  // empty: DefaultBackupFolder()
    uint32_t keep = kDefaultBackupsKept;
    bool verify = true;

    // The folder backups go to: the chosen one, else the default.
    std::string Folder() const;
};

// $XDG_DATA_HOME/ChanForge/backups, with ~/.local/share when XDG_DATA_HOME is
// unset or not absolute; "" when neither it nor HOME is set.
std::string DefaultBackupFolder();

// The profile's settings; a missing or unreadable entry keeps its default, and
// the number kept is held between 1 and kMaxBackupsKept.
BackupSettings LoadBackupSettings(const Profile& profile);
void StoreBackupSettings(Profile& profile, const BackupSettings& settings);

}  // namespace cf
