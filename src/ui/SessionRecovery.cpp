/*
 * Keeps one crash-recovery keeper per main window, as a child found with findChild. Edit and
 * document signals feed a schedule, and the schedule arms a single-shot timer. When the timer
 * fires, a snapshot of the database is posted to a background writer, whose completion is passed
 * back to this thread. When the window has no unsaved edits, the timer, any pending write and any
 * adopted copy are dropped. At startup the copies left by ended editors are offered one at a time,
 * and a recovered copy is kept until this editor's own copy is stored.
 */
#include "SessionRecovery.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <ctime>

#include "CMainFrame.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "Document.h"
#include "EditSession.h"
#include "NavigatorModel.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"

namespace {

enum class Choice { Recover, Discard, Later };

// Runs a modal question and maps the clicked button to a Choice. Escape, closing the box or
// anything other than Recover or Discard counts as Later.
Choice Ask(QWidget* parent, const cf::RecoveryInfo& info) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("ChanForge"),
                    SessionRecovery::OfferText(info), QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("recoveryOffer"));
    QPushButton* recover = box.addButton(QStringLiteral("Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* later = box.addButton(QStringLiteral("Later"), QMessageBox::RejectRole);
    box.setDefaultButton(recover);
    // Closing the box decides nothing: the copy stays for the next start.
    box.setEscapeButton(later);
    box.exec();
    if (box.clickedButton() == recover) return Choice::Recover;
    if (box.clickedButton() == discard) return Choice::Discard;
    return Choice::Later;
}

}  // namespace

SessionRecovery& SessionRecovery::Of(CMainFrame& frame) {
    return Of(frame, cf::DefaultRecoveryDir());
}

SessionRecovery& SessionRecovery::Of(CMainFrame& frame, const std::string& dir) {
    // Only direct children are searched, so repeated calls return the same keeper, and the dir of
    // a later call has no effect.
    if (auto* keeper = frame.findChild<SessionRecovery*>(QString(), Qt::FindDirectChildrenOnly))
        return *keeper;
    // The new keeper's QObject parent is frame, so frame owns it.
    return *new SessionRecovery(frame, dir);
}

SessionRecovery::SessionRecovery(CMainFrame& frame, const std::string& dir)
    : QObject(&frame),
      m_frame(frame),
      m_store(std::make_unique<cf::RecoveryStore>(dir)),
      m_writer(std::make_unique<cf::RecoveryWriter>(*m_store)),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("sessionRecovery"));
    // m_clock supplies the schedule with milliseconds since construction.
    m_clock.start();
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SessionRecovery::WriteDue);
    // The writer reports from its own thread. The queued call runs Written on this object's thread
    // instead.
    m_writer->SetDoneHandler([this](bool ok) {
        QMetaObject::invokeMethod(
            this, [this, ok] { Written(ok); }, Qt::QueuedConnection);
    });
    connect(&EditSession::Of(frame), &EditSession::changed, this,
            &SessionRecovery::EditStateChanged);
    connect(&frame, &CMainFrame::documentChanged, this, &SessionRecovery::EditStateChanged);
}

// The writer stops before the store it writes into; the store then deletes
// this editor's copy: the window is going away after its close.
SessionRecovery::~SessionRecovery() {
    m_writer.reset();
    m_store.reset();
}

QString SessionRecovery::OfferText(const cf::RecoveryInfo& info) {
    // writtenAt holds seconds since the epoch, shown in Qt::TextDate form.
    const QString when = QDateTime::fromSecsSinceEpoch(info.writtenAt).toString(Qt::TextDate);
    return QStringLiteral(
               "ChanForge ended without saving the changes to\n\"%1\".\n\n"
               "A recovery copy of them was written on %2.\n\n"
               "Recover opens the copy as the modified file; saving it then "
               "writes that file. Discard deletes the copy. Later keeps it for "
               "the next start.")
        .arg(QString::fromStdString(info.originalPath), when);
}

bool SessionRecovery::HasUnsavedEdits() const {
    // Both an open document and the modified flag are needed; if either is missing,
    // EditStateChanged drops the copies.
    return m_frame.Doc().IsOpen() && m_frame.ModifiedFlag();
}

void SessionRecovery::EditStateChanged() {
    if (!HasUnsavedEdits()) {
        DropCopies();
        return;
    }
    // Records the time of the edit; Due then gives the time when a write should happen.
    m_schedule.Edited(m_clock.elapsed());
    ArmTimer();
}

void SessionRecovery::ArmTimer() {
    const std::optional<int64_t> due = m_schedule.Due();
    if (!due) return;
    // The delay is clamped at 0, so a due time already passed fires on the next pass of the event
    // loop.
    m_timer->start(int(std::max<int64_t>(0, *due - m_clock.elapsed())));
}

void SessionRecovery::WriteDue() {
    // Cleared first, so Due reports nothing pending whether or not a snapshot is posted.
    m_schedule.Clear();
    if (!HasUnsavedEdits()) return;
    cf::Document& doc = m_frame.Doc();
    // The snapshot is taken here on this thread; the writer stores it in the background, stamped
    // with the wall-clock seconds.
    m_writer->Post(
        cf::TakeRecoverySnapshot(m_frame.Database(), doc.CurrentPath(), doc.CurrentExtension()),
        std::time(nullptr));
}

void SessionRecovery::WriteNow() {
    // Only a pending write is started early. WaitIdle then blocks until any posted write has
    // finished.
    if (m_schedule.Due()) {
        m_timer->stop();
        WriteDue();
    }
    m_writer->WaitIdle();
}

// Runs on this thread after each background write.
void SessionRecovery::Written(bool ok) {
    // Here the adopted copy is deleted only after a successful write, once the store holds this
    // editor's copy.
    if (ok && m_adopted && m_store->HasCopy()) {
        m_adopted->Discard();
        m_adopted.reset();
    }
}

void SessionRecovery::DropCopies() {
    // Called whenever the window has no unsaved edits: it cancels the pending write and deletes
    // the writer's copy and any adopted copy.
    m_timer->stop();
    m_schedule.Clear();
    m_writer->Discard();
    if (m_adopted) m_adopted->Discard();
    m_adopted.reset();
}

bool SessionRecovery::OfferAtStartup() {
    // Without the template nothing is offered, and every copy stays for a later start.
    if (!m_frame.Database().HasTemplate()) return false;
    std::vector<cf::RecoveryCopy> copies = m_store->DeadCopies();
    // The loop ends at the first successful recovery; copies after it are not offered.
    for (cf::RecoveryCopy& copy : copies) {
        switch (Ask(&m_frame, copy.Info())) {
            case Choice::Recover:
                if (Recover(copy)) return true;
                break;  // the reader has said why; the copy stays
            case Choice::Discard:
                copy.Discard();
                break;
            case Choice::Later:
                break;
        }
    }
    return false;
}

bool SessionRecovery::Recover(cf::RecoveryCopy& copy) {
    // If closing the current file is refused, nothing is loaded and the copy stays.
    if (!m_frame.CloseCurrentFile()) return false;
    m_frame.BeginBusy();
    const bool loaded = copy.Load(m_frame.Database());
    if (loaded) {
        m_frame.Doc().TakeLoaded(copy.Info().originalPath);
        EditSession::Of(m_frame).DocumentReplaced();
        // Made outside the history: the window's modified mark, and Save writes the file.
        m_frame.SetModifiedFlag(true);
        if (CNavigator* tree = m_frame.GetNavigator()) tree->ExpandToSatellites();
    }
    m_frame.EndBusy();
    if (!loaded) return false;
    // Taken over only once the load succeeded. The loop in OfferAtStartup returns straight after,
    // so the moved-from element is not used.
    m_adopted = std::make_unique<cf::RecoveryCopy>(std::move(copy));
    m_frame.UpdateCommandStates();
    // This reaches EditStateChanged, which sees the modified flag set and arms the schedule.
    Q_EMIT m_frame.documentChanged();
    // The copy taken over is deleted once this editor's own copy replaces it.
    m_timer->stop();
    // Writes at once, so that Written can delete the adopted copy as soon as this editor's copy is
    // stored.
    WriteDue();
    return true;
}
