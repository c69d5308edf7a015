#pragma once

#include "BackupSettings.h"
#include "DownloadData.h"
#include "StbProtocol.h"
#include "Document.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace cf {

class TransferSession;

inline constexpr const char* kMsgBackupFailed =
    "The receiver's databases could not be backed up: %s.\nNothing was sent to the receiver.";

// "user" or "default", as messages and backup file names call an area.
const char* DatabaseAreaName(DatabaseArea area);

// The backup among `paths` that holds `area` (by its ending), else empty.
std::string BackupOfArea(const std::vector<std::string>& paths, DatabaseArea area);

// The database areas a download of `path` overwrites, by its last three
// characters (case-sensitive, as the download reads them): "ddf" the default
// area, "udf" the user area, "abs" the ones `choice` sends; none for any other.
std::vector<DatabaseArea> AreasOverwrittenBy(const std::string& path, const AbsChoice& choice);

// A backup's file name: local date and time, the area and the ending the
// upload of that area gives, "2026-12-13_10-15-42_user.udf" or
// "..._default.ddf"; a `sequence` above 1 follows the time ("10-15-42-2") to
// tell apart backups taken within one second.
std::string BackupFileName(const std::tm& when, DatabaseArea area, unsigned sequence = 1);

// Whether `name` is a BackupFileName; `order` then receives a key that sorts
// backups from the oldest to the newest.
bool ParseBackupFileName(const std::string& name, std::string& order);

// Deletes the oldest backup files in `folder` until at most `keep` are left.
// Other files stay untouched. Returns the number deleted.
size_t PruneBackups(const std::string& folder, uint32_t keep);

// Before a download: reads the receiver's current copy of each database area
// the download overwrites, as an upload of that kind reads it, and keeps each
// as a ".udf" or ".ddf" file in the backup folder, then prunes the folder. A
// receiver whose protocol only dumps its whole flash (below version 2.1) is
// read whole once and each area is cut out of that copy at the same range.
class ReceiverBackup {
public:
    ReceiverBackup(const BackupSettings& settings, TransferSession& session);

    // Runs the "Backing up the receiver's databases" step with its progress bar.
    // True when every area was written. A failure shows why and how to go on
    // without a backup (a cancellation shows nothing).
    bool Run(const std::vector<DatabaseArea>& areas);

    // The files the last Run wrote.
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    bool ReadAreas(const std::vector<DatabaseArea>& areas,
                   std::vector<std::vector<uint8_t>>& copies, std::string& reason);
    bool WriteCopies(const std::vector<DatabaseArea>& areas,
                     const std::vector<std::vector<uint8_t>>& copies, std::string& reason);
    void Fail(const std::string& reason);

    BackupSettings m_settings;
    TransferSession& m_session;
    std::vector<std::string> m_paths;
};

}  // namespace cf
