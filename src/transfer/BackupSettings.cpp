/*
 * Reads and writes the backup settings as text entries of one profile section, and works out the
 * default backup folder from the environment. Loading starts from the struct's defaults and
 * changes only what a valid entry overrides. Storing writes every field back, with the flags as
 * "1" or "0".
 */
#include "BackupSettings.h"

#include "Profile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace cf {

namespace {

std::string Environment(const char* name) {
    // getenv gives null for an unset variable; unset and empty both yield an empty string.
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string BackupSettings::Folder() const { return folder.empty() ? DefaultBackupFolder() : folder; }

std::string DefaultBackupFolder() {
    // The XDG rules ignore a relative XDG_DATA_HOME.
    std::string base = Environment("XDG_DATA_HOME");
    // A relative value falls back as well: with HOME=/home/u the result is
    // /home/u/.local/share/ChanForge/backups.
    if (base.empty() || base[0] != '/') {
        const std::string home = Environment("HOME");
        if (home.empty()) return {};
        base = home + "/.local/share";
    }
    return base + "/ChanForge/backups";
}

BackupSettings LoadBackupSettings(const Profile& profile) {
    BackupSettings settings;
    const std::string enabled = profile.get(kBackupSection, kBackupEnabledEntry);
    // Only "0" or "false" turns a flag off; an empty or unknown value leaves it on.
    if (enabled == "0" || enabled == "false") settings.enabled = false;
    const std::string verify = profile.get(kBackupSection, kBackupVerifyEntry);
    if (verify == "0" || verify == "false") settings.verify = false;
    settings.folder = profile.get(kBackupSection, kBackupFolderEntry);
    const std::string keep = profile.get(kBackupSection, kBackupKeepEntry);
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(keep.data(), keep.data() + keep.size(), value);
    // The whole entry must be digits: "12x", "-3" or a value beyond 32 bits keeps the default,
    // while "0" becomes 1 and "20000" becomes 9999.
    if (!keep.empty() && ec == std::errc() && end == keep.data() + keep.size())
        settings.keep = std::clamp<uint32_t>(value, 1, kMaxBackupsKept);
    return settings;
}

void StoreBackupSettings(Profile& profile, const BackupSettings& settings) {
    profile.set(kBackupSection, kBackupEnabledEntry, settings.enabled ? "1" : "0");
    profile.set(kBackupSection, kBackupFolderEntry, settings.folder);
    profile.set(kBackupSection, kBackupKeepEntry, std::to_string(settings.keep));
    profile.set(kBackupSection, kBackupVerifyEntry, settings.verify ? "1" : "0");
}

}  // namespace cf
