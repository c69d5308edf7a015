#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "RecoverySchedule.h"

class CMainFrame;
class QTimer;

namespace cf {
class RecoveryCopy;
class RecoveryStore;
class RecoveryWriter;
struct RecoveryInfo;
}  // namespace cf

// Keeps the main window's unsaved edits safe from a crash. While the open list
// has unsaved changes a recovery copy of it is written in the background once
// the edits settle; a save, a close without saving and a normal exit delete
// it. At start, the copies that editors which ended without closing left are
// offered back. One lives with the main window, as its child; the editor
// creates it (other windows, such as the tests', keep no copies).
class SessionRecovery : public QObject {
    Q_OBJECT

public:
    // The window's keeper over the user's recovery folder, created on first use.
    static SessionRecovery& Of(CMainFrame& frame);
    // The window's keeper over dir, created on first use.
    static SessionRecovery& Of(CMainFrame& frame, const std::string& dir);
    ~SessionRecovery() override;

    // For each copy an ended editor left, newest first, says which file it
    // belongs to and when it was written and offers "Recover", "Discard" or
    // "Later", until one is recovered. True when one was. Needs the template.
    bool OfferAtStartup();

    // The question shown for a copy.
    static QString OfferText(const cf::RecoveryInfo& info);

    // Takes the snapshot at once when edits wait for one, and returns when it
    // is stored.
    void WriteNow();

    const cf::RecoveryStore& Store() const { return *m_store; }

private:
    SessionRecovery(CMainFrame& frame, const std::string& dir);
    void EditStateChanged();
    void ArmTimer();
    void WriteDue();
    void Written(bool ok);
    void DropCopies();
    bool Recover(cf::RecoveryCopy& copy);
    bool HasUnsavedEdits() const;

    CMainFrame& m_frame;
    std::unique_ptr<cf::RecoveryStore> m_store;
    std::unique_ptr<cf::RecoveryWriter> m_writer;
    // A recovered copy: kept until this editor's own copy or a save replaces it.
    std::unique_ptr<cf::RecoveryCopy> m_adopted;
    cf::RecoverySchedule m_schedule;
    QElapsedTimer m_clock;
    QTimer* m_timer = nullptr;
};
