#include "DownloadWorkflow.h"

#include "BurnVerify.h"
#include "ReceiverBackup.h"

#include <chrono>
#include <thread>

namespace cf {

DownloadWorkflow::DownloadWorkflow(LinkSettings settings, TransferUi& ui, TransferTiming timing)
    : m_settings(std::move(settings)), m_ui(ui), m_timing(timing) {}

bool DownloadWorkflow::Run(const std::string& path) {
    m_chunks = {};
    m_backupPaths.clear();
    m_verifiedBytes = 0;
    TransferSession session(m_settings, m_ui, m_cancel, m_timing, kDownloadCaption);
    if (!session.OpenPort()) return false;
    // The encoding of what will most likely be sent overlaps the handshake and the
    // version and chunk-table exchange; the plan itself is not needed after that.
    session.Command().PrepareTransfer(ReplacedBlocks(ForeseeDownload(path, Choice())));
    DownloadPlan plan;
    const bool ok = RunSteps(session, path, plan);
    plan.Release();
    if (ok) {
        std::this_thread::sleep_for(std::chrono::milliseconds(m_timing.rebootPauseMs));
        session.Command().RebootStb();  // the burn is done whatever the reboot says
    }
    session.ClosePort();
    return ok;
}

bool DownloadWorkflow::RunSteps(TransferSession& session, const std::string& path,
                                DownloadPlan& plan) {
    if (!session.TestPort(TransferStep::DownloadTestPort, TransferStep::DownloadPortTested))
        return false;
    if (!CollectInfo(session, plan)) return false;
    if (!PrepareDownloadData(path, Choice(), plan, m_ui)) return false;
    // Keeps the encodings begun for blocks the receiver's table confirms and starts
    // the rest, so that they overlap the backup; a receiver of the legacy
    // generation takes nothing encoded.
    if (session.Command().IsPacketGeneration())
        session.Command().PrepareTransfer(ReplacedBlocks(plan));
    if (!BackUp(session, path)) return false;
    if (session.Command().SetAddress(0) != kLinkOk) {
        m_ui.message(kMsgSetAddressFail);
        return false;
    }
    if (session.Canceled()) return false;
    if (!SendChunks(session, plan)) return false;
    // Nothing is burned once the user has asked to stop.
    if (session.Canceled()) return false;
    return Burn(session) && Verify(session, plan);
}

AbsChoice DownloadWorkflow::Choice() const {
    return {m_settings.downloadDefault, m_settings.downloadUser};
}

bool DownloadWorkflow::CollectInfo(TransferSession& session, DownloadPlan& plan) {
    const TransferStep step = TransferStep::DownloadCollectInfo;
    m_ui.ShowStep(step, LabelOf(step).text);
    const bool informed = session.CollectInfo();
    m_chunks = session.Chunks();
    m_version = session.ProtocolVersion();
    if (!informed) return false;
    plan = PlanFromChunkTable(m_chunks);
    const TransferStep done = TransferStep::DownloadInfoCollected;
    m_ui.ShowStep(done, LabelOf(done).text);
    return true;
}

// After the file was checked against the receiver, so that a refused file
// costs no backup; before the first command that changes the receiver's memory.
bool DownloadWorkflow::BackUp(TransferSession& session, const std::string& path) {
    if (!m_backup.enabled) return true;
    const std::vector<DatabaseArea> areas = AreasOverwrittenBy(path, Choice());
    if (areas.empty()) return true;
    ReceiverBackup backup(m_backup, session);
    const bool ok = backup.Run(areas);
    m_backupPaths = backup.Paths();
    return ok && !session.Canceled();
}

bool DownloadWorkflow::SendChunks(TransferSession& session, const DownloadPlan& plan) {
    m_ui.ShowStep(TransferStep::DownloadToSdram, LabelOf(TransferStep::DownloadToSdram).text);
    m_ui.ShowBar(TransferBar::Sdram);
    for (size_t i = 0; i < plan.chunks.size(); ++i) {
        if (session.Canceled()) return false;
        if (SendChunk(session, plan, i) != kLinkOk) {
            if (!session.Canceled()) m_ui.message(kMsgDownloadSdramFail);
            return false;
        }
    }
    const TransferStep done = TransferStep::DownloadSdramFinished;
    m_ui.ShowStep(done, LabelOf(done).text);
    return true;
}

// A replaced chunk is sent whole; any other is copied by the receiver from its
// own flash, the user chunk to its end (size 0).
LinkError DownloadWorkflow::SendChunk(TransferSession& session, const DownloadPlan& plan,
                                      size_t index) {
    const DownloadChunk& chunk = plan.chunks[index];
    const bool user = int(index) == plan.userIndex;
    if (!chunk.replaced) return session.Command().MoveChunk(chunk.info.id, user ? 0 : chunk.info.next);
    m_ui.ShowStep(TransferStep::DownloadToSdram, user ? kSdramUserText : kSdramDefaultText);
    const ProgressCallback progress = [this](int percent) {
        m_ui.SetProgress(TransferBar::Sdram, percent);
    };
    return session.Command().TransferData(chunk.data, progress, session.CancelCheck());
}

bool DownloadWorkflow::Burn(TransferSession& session) {
    m_ui.ShowStep(TransferStep::DownloadBurning, LabelOf(TransferStep::DownloadBurning).text);
    m_ui.ShowBar(TransferBar::Burn);
    const ProgressCallback progress = [this](int percent) {
        m_ui.SetProgress(TransferBar::Burn, percent);
    };
    if (session.Command().BurnFlash(kBurnProgressTotal, progress) != kLinkOk) {
        if (!session.Canceled()) m_ui.message(kMsgBurnFlashFail);
        return false;
    }
    const TransferStep done = TransferStep::DownloadBurnFinished;
    m_ui.ShowStep(done, LabelOf(done).text);
    return true;
}

// Before the reboot, while the receiver's command line still answers.
bool DownloadWorkflow::Verify(TransferSession& session, const DownloadPlan& plan) {
    if (!m_verify) return true;
    m_ui.ShowStep(TransferStep::DownloadVerifying, LabelOf(TransferStep::DownloadVerifying).text);
    m_ui.ShowBar(TransferBar::Verify);
    const ProgressCallback progress = [this](int percent) {
        m_ui.SetProgress(TransferBar::Verify, percent);
    };
    const BurnCheck check = CheckBurn(session.Command(), session.ProtocolVersion(),
                                      SentChunks(plan), progress, session.CancelCheck());
    if (check.result == BurnCheck::Result::Same) {
        m_verifiedBytes = check.bytes;
        m_ui.SetProgress(TransferBar::Verify, 100);
        const TransferStep done = TransferStep::DownloadVerified;
        m_ui.ShowStep(done, LabelOf(done).text);
        return true;
    }
    // The flash has changed by now: even a cancellation says so, and a
    // difference is shown whatever the user asked meanwhile.
    if (check.result == BurnCheck::Result::Canceled ||
        (check.result == BurnCheck::Result::NotRead && session.Canceled()))
        m_ui.message(kMsgVerifyCanceled);
    else
        m_ui.warning(VerifyFailureMessage(check, m_backupPaths, m_ui));
    return false;
}

}  // namespace cf
