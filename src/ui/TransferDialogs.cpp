/*
 * Implements the transfer progress dialogs. TransferDialog lays out step labels and progress bars
 * in a grid, keyed by dialog id, and starts a worker thread on its first show. Each cf::TransferUi
 * call from the worker is run on the dialog's thread through a blocking queued call. UploadDialog
 * and DownloadDialog add their own rows and own their workflow in a State; their Work and
 * CancelWork forward to it. WorkerFinished decides whether the dialog waits for OK, closes at
 * once, or closes after a short delay.
 */
#include "TransferDialogs.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "CFileExportDialog.h"
#include "CMainFrame.h"
#include "DownloadWorkflow.h"
#include "FrameDialogs.h"
#include "ListFolder.h"
#include "MessageBoxPrompter.h"
#include "UploadWorkflow.h"

namespace {

// StartWorker sets this, and only the destructor of that same dialog clears it. It therefore stays
// set after the worker ends, until the dialog object is gone, and callers use that to refuse a
// second transfer.
TransferDialog* g_running = nullptr;

// How long a failed or cancelled transfer's dialog stays before it closes.
constexpr int kCloseDelayMs = 500;

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

// Keeps a hidden control's place, so the dialog does not jump as steps appear.
void KeepPlaceWhenHidden(QWidget* widget) {
    // Retaining the size keeps a hidden row's space in the grid, so showing it later does not
    // resize the dialog.
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
    widget->hide();
}

QGridLayout* GridOf(QDialog* dialog) {
    // This relies on the constructor's layout. The outer box's first item is the grid, and
    // AddButtons appends the button box after it, so item 0 is always the grid.
    return static_cast<QGridLayout*>(dialog->layout()->itemAt(0)->layout());
}

}  // namespace

TransferDialog::TransferDialog(CMainFrame& frame, const QString& caption, QWidget* parent)
    : QDialog(parent ? parent : &frame), m_frame(frame) {
    setWindowTitle(caption);
    setModal(true);
    auto* grid = new QGridLayout;
    // Column 0 holds the step texts and bars; column 1 holds their "Finished" or percentage
    // labels.
    grid->setColumnMinimumWidth(0, 220);
    grid->setColumnMinimumWidth(1, 60);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(grid);
}

TransferDialog::~TransferDialog() {
    // QThread::create gives a thread with no parent, so the dialog deletes it. Derived destructors
    // call StopWorker first, so the thread has ended by the time it is deleted.
    delete m_worker;
    if (g_running == this) g_running = nullptr;
}

void TransferDialog::StopWorker() {
    // The dialog never ends while its worker runs (see reject); this only
    // covers a dialog destroyed from outside the transfer.
    if (!m_worker) return;
    if (m_worker->isRunning()) {
        CancelWork();
        // A local event loop keeps serving the worker's blocking calls while the dialog waits. A
        // plain wait() would hang if the worker sat inside OnUiThread.
        QEventLoop loop;
        connect(m_worker, &QThread::finished, &loop, &QEventLoop::quit);
        // The check comes after connect. If the thread ended in between, finished was already
        // emitted and exec would never return.
        if (m_worker->isRunning()) loop.exec();
    }
    // finished is emitted shortly before the thread ends, so wait() makes sure it has fully
    // stopped.
    m_worker->wait();
}

TransferDialog* TransferDialog::Running() { return g_running; }

void TransferDialog::AddLabel(int id, const QString& text) {
    // A step's label opens a row; its "Finished" label (or percentage) ends it.
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("label%1").arg(id));
    KeepPlaceWhenHidden(label);
    m_controls[id] = label;
    QGridLayout* grid = GridOf(this);
    // Placement depends only on the text and the order of calls. For example, "Test serial port
    // status" starts a new row, and the "Finished" added next goes into column 1 of that row. Any
    // step whose own text is exactly "Finished" or "0%" would therefore close the previous row
    // instead of opening one.
    const bool opensRow = text != QLatin1String("Finished") && text != QLatin1String("0%");
    if (opensRow)
        grid->addWidget(label, grid->rowCount(), 0);
    else
        grid->addWidget(label, grid->rowCount() - 1, 1);
}

void TransferDialog::AddBar(cf::TransferBar bar) {
    const cf::BarControls ids = cf::ControlsOf(bar);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("bar%1").arg(ids.barId));
    // The range 0–100 matches the percent values that SetProgress receives.
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    KeepPlaceWhenHidden(progress);
    m_controls[ids.barId] = progress;
    QGridLayout* grid = GridOf(this);
    grid->addWidget(progress, grid->rowCount(), 0);
    AddLabel(ids.labelId, QStringLiteral("0%"));
}

void TransferDialog::AddButtons() {
    auto* box = new QDialogButtonBox(this);
    m_ok = box->addButton(QDialogButtonBox::Ok);
    m_cancel = box->addButton(QDialogButtonBox::Cancel);
    // OK stays disabled until WorkerFinished reports success.
    m_ok->setEnabled(false);
    m_controls[1] = m_ok;
    m_controls[2] = m_cancel;
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes through OnCancel rather than reject, so pressing it requests a stop instead of
    // closing the dialog.
    connect(m_cancel, &QPushButton::clicked, this, &TransferDialog::OnCancel);
    layout()->addWidget(box);
}

QWidget* TransferDialog::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QProgressBar* TransferDialog::Bar(cf::TransferBar bar) const {
    return qobject_cast<QProgressBar*>(Control(cf::ControlsOf(bar).barId));
}

bool TransferDialog::WorkerRunning() const { return m_worker && m_worker->isRunning(); }

// ---- the worker ----

void TransferDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The worker starts only on the first show; m_started keeps a second show from starting
    // another thread.
    if (!m_started) {
        m_started = true;
        StartWorker();
    }
}

void TransferDialog::StartWorker() {
    g_running = this;
    // The worker thread writes m_succeeded; WorkerFinished reads it only after wait(), which makes
    // the write visible.
    m_worker = QThread::create([this] { m_succeeded = Work(); });
    // Queued: the dialog learns of the end on its own thread.
    connect(m_worker, &QThread::finished, this, &TransferDialog::WorkerFinished,
            Qt::QueuedConnection);
    m_worker->start();
}

void TransferDialog::WorkerFinished() {
    // The thread may still be ending when the queued signal arrives, and this wait also orders the
    // read of m_succeeded.
    m_worker->wait();
    // On success the user must press OK, so Cancel is disabled and OK becomes default and focused.
    if (m_succeeded && !m_closing) {
        m_cancel->setEnabled(false);
        m_ok->setEnabled(true);
        m_ok->setDefault(true);
        m_ok->setFocus();
        return;
    }
    // m_closing is already set only when CancelAndWait asked to close, and then the dialog ends
    // without delay.
    if (m_closing) {
        QDialog::reject();
        return;
    }
    m_closing = true;
    // After a failure or cancel the last step stays visible for kCloseDelayMs. The timer calls
    // QDialog::reject directly, so it bypasses the override below.
    QTimer::singleShot(kCloseDelayMs, this, [this] { QDialog::reject(); });
}

void TransferDialog::OnCancel() {
    // CancelWork only raises the workflow's flag, and the worker stops at its next check.
    // Disabling Cancel makes a second press impossible.
    CancelWork();
    m_cancel->setEnabled(false);
}

void TransferDialog::reject() {
    // Escape and the window's close button act as Cancel: the dialog ends when
    // the worker has stopped, never under it.
    if (WorkerRunning()) {
        OnCancel();
        return;
    }
    // After a failure neither branch applies, so Escape during the delay does nothing and the
    // timer ends the dialog. After a success, Escape ends the dialog as rejected, not accepted.
    if (m_succeeded || !m_started) QDialog::reject();
}

void TransferDialog::CancelAndWait() {
    // Set first, so the queued WorkerFinished that may still arrive rejects at once instead of
    // enabling OK or starting the delay timer.
    m_closing = true;
    if (WorkerRunning()) {
        OnCancel();
        // Same as StopWorker: serve the worker's blocking calls while waiting for it to finish.
        QEventLoop loop;
        connect(m_worker, &QThread::finished, &loop, &QEventLoop::quit);
        if (m_worker->isRunning()) loop.exec();
    }
    QDialog::reject();
}

void TransferDialog::OnUiThread(const std::function<void()>& f) {
    // A blocking queued call to the object's own thread would deadlock, so calls already on the
    // dialog's thread run directly.
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    // Blocking until f returns keeps the locals the lambdas capture by reference (text, answer,
    // path) alive while f uses them.
    QMetaObject::invokeMethod(this, f, Qt::BlockingQueuedConnection);
}

// ---- TransferUi ----

void TransferDialog::message(const std::string& text) {
    OnUiThread([&] { m_frame.GetPrompter().message(text); });
}

cf::Answer TransferDialog::ask(const std::string& text, cf::Buttons buttons) {
    cf::Answer answer = cf::Answer::Cancel;
    OnUiThread([&] { answer = m_frame.GetPrompter().ask(text, buttons); });
    return answer;
}

void TransferDialog::warning(const std::string& text) {
    OnUiThread([&] {
        // The editor shows this one as a warning; other prompters just record it.
        if (dynamic_cast<MessageBoxPrompter*>(&m_frame.GetPrompter()))
            QMessageBox::warning(this, QStringLiteral("Warning"), FromStd(text));
        else
            m_frame.GetPrompter().message(text);
    });
}

void TransferDialog::ShowStep(cf::TransferStep step, const std::string& text) {
    OnUiThread([&] {
        // A step whose label id the dialog lacks is ignored, because qobject_cast of a null
        // pointer yields null.
        if (auto* label = qobject_cast<QLabel*>(Control(cf::LabelOf(step).controlId))) {
            label->setText(FromStd(text));
            label->show();
        }
    });
}

void TransferDialog::ShowBar(cf::TransferBar bar) {
    OnUiThread([&] {
        const cf::BarControls ids = cf::ControlsOf(bar);
        if (QProgressBar* progress = Bar(bar)) {
            // Range, value and label are reset, so a bar that ran earlier starts again from 0%.
            progress->setRange(0, 100);
            progress->setValue(0);
            progress->show();
        }
        if (auto* label = qobject_cast<QLabel*>(Control(ids.labelId))) {
            label->setText(QStringLiteral("0%"));
            label->show();
        }
    });
}

void TransferDialog::SetProgress(cf::TransferBar bar, int percent) {
    OnUiThread([&] {
        if (QProgressBar* progress = Bar(bar)) progress->setValue(percent);
        if (auto* label = qobject_cast<QLabel*>(Control(cf::ControlsOf(bar).labelId)))
            label->setText(FromStd(cf::PercentText(percent)));
    });
}

void TransferDialog::SetCaption(const std::string& caption) {
    OnUiThread([&] { setWindowTitle(FromStd(caption)); });
}

bool TransferDialog::ChooseFile(const cf::FileRequest& request, std::string& path) {
    bool chosen = false;
    OnUiThread([&] {
        FileRequest dialogRequest;
        dialogRequest.open = !request.save;
        dialogRequest.filterText = request.filter;
        dialogRequest.flags = CFileExportDialog::kHideReadOnly;
        // With no folder in the request, the start folder comes from the profile and the currently
        // open file's path.
        dialogRequest.initialDir =
            request.folder.empty()
                ? cf::ListDialogFolder(m_frame.GetProfile(), m_frame.CurrentPath())
                : request.folder;
        if (request.save) dialogRequest.flags |= CFileExportDialog::kOverwritePrompt;
        path = m_frame.Dialogs().ChooseFile(this, dialogRequest);
        // An empty path means the user cancelled the file dialog.
        chosen = !path.empty();
    });
    return chosen;
}

// ---- upload ----

struct UploadDialog::State {
    State(const cf::LinkSettings& settings, cf::TransferUi& ui, const cf::TransferTiming& timing)
        : workflow(settings, ui, timing) {}
    cf::UploadWorkflow workflow;
    // Guards path, which Work writes on the worker thread and OutputPath reads on the
    // user-interface thread.
    mutable std::mutex mutex;
    std::string path;
};

UploadDialog::UploadDialog(CMainFrame& frame, const cf::LinkSettings& settings,
                           const cf::TransferTiming& timing, QWidget* parent)
    : TransferDialog(frame, QString::fromLatin1(cf::kUploadCaption), parent),
      m_state(std::make_unique<State>(settings, Ui(), timing)) {
    setObjectName(QStringLiteral("uploadDialog"));
    // Calls come in pairs: a step text opens a row and its "Finished" ends it. AddBar then adds a
    // bar row with a "0%" label.
    AddLabel(1003, QStringLiteral("Test serial port status"));
    AddLabel(1004, QStringLiteral("Finished"));
    AddLabel(1005, QStringLiteral("Start uploading"));
    AddLabel(1006, QStringLiteral("Finished"));
    AddBar(cf::TransferBar::Upload);
    AddButtons();
}

// The worker must stop here, before m_state and its workflow are destroyed; the base destructor
// runs only after that.
UploadDialog::~UploadDialog() { StopWorker(); }

bool UploadDialog::Work() {
    const bool ok = m_state->workflow.Run();
    std::lock_guard<std::mutex> lock(m_state->mutex);
    // The path is kept only on success, so OutputPath after a failure is empty.
    m_state->path = ok ? m_state->workflow.OutputPath() : std::string();
    return ok;
}

void UploadDialog::CancelWork() { m_state->workflow.Cancel(); }

std::string UploadDialog::OutputPath() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->path;
}

// ---- download ----

struct DownloadDialog::State {
    State(const cf::LinkSettings& settings, cf::TransferUi& ui, const cf::TransferTiming& timing,
          std::string file)
        : workflow(settings, ui, timing), path(std::move(file)) {}
    cf::DownloadWorkflow workflow;
    std::string path;
};

DownloadDialog::DownloadDialog(CMainFrame& frame, const cf::LinkSettings& settings,
                               const cf::TransferTiming& timing, std::string path,
                               const cf::BackupSettings& backup, QWidget* parent)
    : TransferDialog(frame, QString::fromLatin1(cf::kDownloadCaption), parent),
      m_state(std::make_unique<State>(settings, Ui(), timing, std::move(path))) {
    setObjectName(QStringLiteral("downloadDialog"));
    AddLabel(1011, QStringLiteral("Test serial port status"));
    AddLabel(1004, QStringLiteral("Finished"));
    AddLabel(1012, QStringLiteral("Collect STB information"));
    AddLabel(1013, QStringLiteral("Finished"));
    // These ids come from cf::LabelOf, so ShowStep for the backup steps finds the labels added
    // here.
    const cf::StepLabel backupStep = cf::LabelOf(cf::TransferStep::DownloadBackup);
    AddLabel(backupStep.controlId, QString::fromUtf8(backupStep.text));
    AddLabel(cf::LabelOf(cf::TransferStep::DownloadBackupFinished).controlId,
             QStringLiteral("Finished"));
    AddBar(cf::TransferBar::Backup);
    // Backup and verify are set during construction, before the worker can start on first show.
    m_state->workflow.SetBackup(backup);
    AddLabel(1015, QStringLiteral("Download to sdram"));
    AddLabel(1006, QStringLiteral("Finished"));
    AddBar(cf::TransferBar::Sdram);
    AddLabel(1017, QStringLiteral("Burning to flash"));
    AddLabel(1014, QStringLiteral("Finished"));
    AddBar(cf::TransferBar::Burn);
    AddLabel(cf::LabelOf(cf::TransferStep::DownloadVerifying).controlId,
             QStringLiteral("Verifying"));
    AddLabel(cf::LabelOf(cf::TransferStep::DownloadVerified).controlId,
             QStringLiteral("Finished"));
    AddBar(cf::TransferBar::Verify);
    m_state->workflow.SetVerify(backup.verify);
    AddButtons();
}

DownloadDialog::~DownloadDialog() { StopWorker(); }

// The file path was fixed at construction and is handed to Run on the worker thread.
bool DownloadDialog::Work() { return m_state->workflow.Run(m_state->path); }

void DownloadDialog::CancelWork() { m_state->workflow.Cancel(); }
