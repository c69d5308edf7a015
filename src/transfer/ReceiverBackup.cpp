/*
 * Backs up the receiver's database areas before a download. Run creates the folder, reads the
 * areas over the session's command link, writes each to a time-stamped file and prunes old
 * backups. Each failing step sets a reason, which Fail shows unless the session was canceled. File
 * names hold local time, an optional sequence and the area. ParseBackupFileName turns them into
 * keys that sort by age, and PruneBackups deletes by that order. The session supplies the chunk
 * table, the protocol version, the UI and the cancel check.
 */
#include "ReceiverBackup.h"

#include "FileUtil.h"
#include "TransferSession.h"
#include "UploadWorkflow.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace cf {

namespace {

namespace fs = std::filesystem;

const char* AreaEnding(DatabaseArea area) { return area == DatabaseArea::User ? ".udf" : ".ddf"; }

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

// "YYYY-MM-DD_HH-MM-SS": digits where the pattern has '9'.
bool IsStamp(std::string_view text) {
    // Matches the 19 characters BackupFileName's strftime format "%Y-%m-%d_%H-%M-%S" produces.
    constexpr std::string_view pattern = "9999-99-99_99-99-99";
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

std::string WithReason(const std::string& reason) {
    std::string text = kMsgBackupFailed;
    // Relies on kMsgBackupFailed holding one "%s"; only the first is replaced.
    return text.replace(text.find("%s"), 2, reason);
}

std::tm LocalNow() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

bool CreateFolder(const std::string& folder, std::string& reason) {
    if (folder.empty()) {
        reason = "there is no backup folder (HOME is not set)";
        return false;
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The is_directory check also catches a path that exists but is not a folder; without an error
    // code the reason says "not a folder".
    if (!ec && fs::is_directory(folder, ec)) return true;
    reason = "the folder " + folder + " can not be created (" +
             (ec ? ec.message() : std::string("not a folder")) + ")";
    return false;
}

}  // namespace

const char* DatabaseAreaName(DatabaseArea area) {
    return area == DatabaseArea::User ? "user" : "default";
}

std::string BackupOfArea(const std::vector<std::string>& paths, DatabaseArea area) {
    const std::string_view ending = AreaEnding(area);
    // Returns the first path with the area's ending; a Run writes at most one file per area.
    for (const std::string& path : paths)
        if (path.size() >= ending.size() &&
            path.compare(path.size() - ending.size(), ending.size(), ending) == 0)
            return path;
    return {};
}

std::vector<DatabaseArea> AreasOverwrittenBy(const std::string& path, const AbsChoice& choice) {
    // Names shorter than three characters get an empty ending and so no areas; "x.ABS" also gives
    // none, since the match is case-sensitive.
    const std::string ending = path.size() < 3 ? std::string() : path.substr(path.size() - 3);
    if (ending == "ddf") return {DatabaseArea::Default};
    if (ending == "udf") return {DatabaseArea::User};
    std::vector<DatabaseArea> areas;
    if (ending != "abs") return areas;
    if (choice.sendDefault) areas.push_back(DatabaseArea::Default);
    if (choice.sendUser) areas.push_back(DatabaseArea::User);
    return areas;
}

std::string BackupFileName(const std::tm& when, DatabaseArea area, unsigned sequence) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &when);
    std::string name = stamp;
    // For 2026-12-13 10:15:42, User and sequence 2 this gives "2026-12-13_10-15-42-2_user.udf";
    // sequence 1 adds no suffix.
    if (sequence > 1) name += "-" + std::to_string(sequence);
    return name + "_" + DatabaseAreaName(area) + AreaEnding(area);
}

bool ParseBackupFileName(const std::string& name, std::string& order) {
    const std::string_view text = name;
    constexpr size_t kStamp = 19;
    // Requiring more than the stamp's 19 characters makes rest non-empty, so rest.front() below is
    // valid.
    if (text.size() <= kStamp || !IsStamp(text.substr(0, kStamp))) return false;
    std::string_view rest = text.substr(kStamp);
    unsigned sequence = 1;
    if (rest.front() == '-') {
        const size_t end = rest.find('_');
        // Without a '_' the digits are empty and AllDigits rejects the name.
        const std::string_view digits = rest.substr(1, end == std::string_view::npos ? 0 : end - 1);
        // Six digits at most keeps stoul in range and fits the zero-filled field below.
        if (!AllDigits(digits) || digits.size() > 6) return false;
        sequence = unsigned(std::stoul(std::string(digits)));
        // Leaves rest starting at '_', ready for the ending check.
        rest = rest.substr(end);
    }
    if (rest != "_user.udf" && rest != "_default.ddf") return false;
    // The stamp sorts by time; the sequence, zero-filled, within a second.
    char seq[8];
    // "…10-15-42_user.udf" gets "000001" and "…10-15-42-2_user.udf" gets "000002", so within one
    // second sequence 2 sorts after 1; six digits and the terminator fit in seq.
    std::snprintf(seq, sizeof seq, "%06u", sequence);
    order = std::string(text.substr(0, kStamp)) + seq + std::string(rest);
    return true;
}

size_t PruneBackups(const std::string& folder, uint32_t keep) {
    std::vector<std::pair<std::string, fs::path>> backups;
    std::error_code ec;
    // Listing stops at the first error, and entries whose type cannot be read are skipped.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string order;
        if (it->is_regular_file(ec) && ParseBackupFileName(it->path().filename().string(), order))
            backups.emplace_back(order, it->path());
    }
    if (backups.size() <= keep) return 0;
    std::sort(backups.begin(), backups.end());
    size_t removed = 0;
    // Deletes the size-keep oldest, for example indices 0 and 1 of 7 with keep 5; files of both
    // areas count together, and failed removals are not counted.
    for (size_t i = 0; i + keep < backups.size(); ++i)
        removed += fs::remove(backups[i].second, ec) ? 1 : 0;
    return removed;
}

ReceiverBackup::ReceiverBackup(const BackupSettings& settings, TransferSession& session)
    : m_settings(settings), m_session(session) {}

bool ReceiverBackup::Run(const std::vector<DatabaseArea>& areas) {
    // Cleared so Paths reflects only this Run; after a write failure it still lists the files
    // already written.
    m_paths.clear();
    TransferUi& ui = m_session.Ui();
    ui.ShowStep(TransferStep::DownloadBackup, LabelOf(TransferStep::DownloadBackup).text);
    ui.ShowBar(TransferBar::Backup);
    std::string reason;
    std::vector<std::vector<uint8_t>> copies;
    if (!CreateFolder(m_settings.Folder(), reason) || !ReadAreas(areas, copies, reason) ||
        !WriteCopies(areas, copies, reason)) {
        Fail(reason);
        return false;
    }
    // Runs only after the new files exist, so they count toward keep; the count removed is
    // ignored.
    PruneBackups(m_settings.Folder(), m_settings.keep);
    ui.SetProgress(TransferBar::Backup, 100);
    const TransferStep done = TransferStep::DownloadBackupFinished;
    ui.ShowStep(done, LabelOf(done).text);
    return true;
}

// A receiver whose upload gives only "All Code" is read whole once; the areas
// are cut out of that copy where a ranged read would have found them.
bool ReceiverBackup::ReadAreas(const std::vector<DatabaseArea>& areas,
                               std::vector<std::vector<uint8_t>>& copies, std::string& reason) {
    std::vector<FlashRange> ranges(areas.size());
    // All ranges are resolved before any read, so a missing area fails without link traffic.
    for (size_t i = 0; i < areas.size(); ++i)
        if (!DatabaseAreaRange(areas[i], m_session.Chunks(), ranges[i], reason)) return false;
    const bool whole = m_session.ProtocolVersion() < kProtocolDatabaseUploads;
    const ProgressCallback progress = [this](int percent) {
        m_session.Ui().SetProgress(TransferBar::Backup, percent);
    };
    FlashReadFailure failure;
    if (ReadFlashRanges(m_session.Command(), whole, ranges, progress, m_session.CancelCheck(),
                        copies, failure))
        return true;
    // A failure index equal to the area count is reported as the flash as a whole not arriving; an
    // area's index with kLinkOk means the flash ended before that area's range.
    if (failure.index == areas.size())
        reason = std::string("the receiver did not send its flash (") +
                 LinkErrorMessage(failure.error) + ")";
    else if (failure.error != kLinkOk)
        reason = std::string("the receiver did not send its ") +
                 DatabaseAreaName(areas[failure.index]) + " database (" +
                 LinkErrorMessage(failure.error) + ")";
    else
        reason = std::string("the receiver's flash ends before its ") +
                 DatabaseAreaName(areas[failure.index]) + " database";
    return false;
}

bool ReceiverBackup::WriteCopies(const std::vector<DatabaseArea>& areas,
                                 const std::vector<std::vector<uint8_t>>& copies,
                                 std::string& reason) {
    // One timestamp is used for the whole set, so all its files share their time.
    const std::tm now = LocalNow();
    const fs::path folder = m_settings.Folder();
    // One sequence for the whole set, so that its files share their time.
    unsigned sequence = 1;
    auto taken = [&] {
        return std::any_of(areas.begin(), areas.end(), [&](DatabaseArea area) {
            return FileExists((folder / BackupFileName(now, area, sequence)).string());
        });
    };
    while (taken()) ++sequence;
    for (size_t i = 0; i < areas.size(); ++i) {
        const std::string path = (folder / BackupFileName(now, areas[i], sequence)).string();
        if (!WriteFileAtomically(path, copies[i])) {
            reason = path + " can not be written (" + std::strerror(errno) + ")";
            return false;
        }
        // Recorded only after the write succeeded.
        m_paths.push_back(path);
    }
    return true;
}

void ReceiverBackup::Fail(const std::string& reason) {
    // A cancellation makes later reads fail, so that failure shows no message.
    if (m_session.Canceled()) return;
    m_session.Ui().message(WithReason(reason) + "\n" + m_session.Ui().BackupOffHint());
}

}  // namespace cf
