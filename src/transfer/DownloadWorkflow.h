#pragma once

#include "BackupSettings.h"
#include "DownloadData.h"
#include "LinkSettings.h"
#include "TransferSession.h"
#include "TransferUi.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cf {

inline constexpr const char* kDownloadCaption = "Download (PC --> STB)";
inline constexpr const char* kSdramUserText = "Download to sdram(User Database)";
inline constexpr const char* kSdramDefaultText = "Download to sdram(Default Database)";
inline constexpr const char* kMsgSetAddressFail = "Set address fail";
inline constexpr const char* kMsgDownloadSdramFail = "Download sdram fail.";
inline constexpr const char* kMsgBurnFlashFail = "Burn flash fail";
// The burn's progress is counted against this many bytes.
inline constexpr uint32_t kBurnProgressTotal = 0x200000;

// Download (PC to receiver): writes a ".ddf", a ".udf" or the chosen databases
// of an ".abs" image into the receiver's flash. The receiver assembles a new
// image in its memory chunk by chunk (sent from here or copied from its own
// flash), then burns it and reboots. Run() drives the steps on the calling
// thread; the front end may call Cancel() from any thread meanwhile. One
// workflow serves one dialog: its cancel flag starts clear and stays set.
class DownloadWorkflow {
public:
    DownloadWorkflow(LinkSettings settings, TransferUi& ui, TransferTiming timing = {});

    // Backs up the receiver's databases before each Run (see ReceiverBackup)
    // when `settings` are enabled. Without this call no backup is made.
    void SetBackup(const BackupSettings& settings) { m_backup = settings; }
    // Whether a Run reads back what it burned and compares it with what it
    // sent (on unless turned off here).
    void SetVerify(bool verify) { m_verify = verify; }

    // Downloads `path` (its last three characters, case-sensitive, choose the
    // kind; the settings' ".abs" flags choose an image's databases). With
    // backups on, the areas it overwrites are backed up first, and a failed
    // backup ends the download before anything is sent. Nothing is burned
    // unless every chunk reached the receiver. True after the burn and the
    // reboot; every failure has shown its message (a cancellation none, except
    // where a refusal of the file came first or the burn was done). With
    // verifying on, the burned chunks are read back before the reboot; a flash
    // that does not hold what was sent is a failure, shown as a warning that
    // names the backup to restore, and the receiver is then not restarted. Buffers are released and
    // the port closed in every case.
    bool Run(const std::string& path);

    void Cancel() { m_cancel.Set(); }
    bool Canceled() const { return m_cancel.IsSet(); }

    // The receiver's chunk table and the protocol version the last Run settled on.
    const ChunkTable& Chunks() const { return m_chunks; }
    uint32_t ProtocolVersion() const { return m_version; }
    // The backup files the last Run wrote.
    const std::vector<std::string>& BackupPaths() const { return m_backupPaths; }
    // The bytes the last Run read back and found as sent; 0 unless it verified.
    uint64_t VerifiedBytes() const { return m_verifiedBytes; }

private:
    bool RunSteps(TransferSession& session, const std::string& path, DownloadPlan& plan);
    AbsChoice Choice() const;
    bool CollectInfo(TransferSession& session, DownloadPlan& plan);
    bool BackUp(TransferSession& session, const std::string& path);
    bool SendChunks(TransferSession& session, const DownloadPlan& plan);
    LinkError SendChunk(TransferSession& session, const DownloadPlan& plan, size_t index);
    bool Burn(TransferSession& session);
    bool Verify(TransferSession& session, const DownloadPlan& plan);

    LinkSettings m_settings;
    TransferUi& m_ui;
    TransferTiming m_timing;
    CancelFlag m_cancel;
    ChunkTable m_chunks;
    uint32_t m_version = 0;
    BackupSettings m_backup{.enabled = false, .folder = {}, .keep = kDefaultBackupsKept};
    std::vector<std::string> m_backupPaths;
    bool m_verify = true;
    uint64_t m_verifiedBytes = 0;
};

}  // namespace cf
