/*
 * Builds the editor's main window: the actions, the menus, the tool bar, the status bar and a
 * splitter that holds the navigator tree and the program list. It routes the file and template
 * commands to cf::Document and cf::TemplateLoader. Edits reach the modified flag through the
 * EditSession history, whose changed signal copies its state into the document and reruns the
 * enable rules. Opening a file, closing one and loading a template all tell the session its
 * document was replaced, so no undo step outlives its rows. File dialogs go through FrameDialogs,
 * either the one passed in or a new QtFrameDialogs, and Instance() hands out the window while it
 * exists.
 */
#include "CMainFrame.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <cstdio>

#include "CFileExportDialog.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "Document.h"
#include "EditMenu.h"
#include "EditSession.h"
#include "FileDropOpener.h"
#include "FileFilter.h"
#include "FrameDialogs.h"
#include "ListPrinter.h"
#include "NavigatorModel.h"
#include "NodeSchema.h"
#include "Profile.h"
#include "ListFolder.h"
#include "SatCodexImport.h"
#include "StatusFeedback.h"
#include "ProgramListSeam.h"
#include "Prompter.h"
#include "TemplateLoader.h"
#include "RecentFilesMenu.h"
#include "ToolsMenu.h"
#include "TransferMenu.h"
#include "WindowPlacement.h"

namespace {

// The window Instance() returns. The constructor sets it, and the destructor clears it only if it
// still points at that window, so a newer window's pointer survives an older one's destruction.
CMainFrame* g_instance = nullptr;

// The count of favourite group entries the profile is seeded with. Entry names run from 0 to 31,
// and the default names from "Favor Group 1" to "Favor Group 32".
constexpr int kFavoriteGroupSlots = 32;
// The navigator's base width. CreatePanes gives it 60 pixels more as the splitter's first size,
// before WindowPlacement::Restore may replace both sizes.
constexpr int kNavigatorWidth = 200;
// The first start's window size; later starts restore the last one.
constexpr int kInitialWidth = 1180;
constexpr int kInitialHeight = 760;

// The types the Export dialog offers, as "|"-separated pieces that CFileExportDialog splits. The
// dialog starts on the piece whose extension matches the initial name.
const char* const kExportFilter =
    "Default Database(*.ddf)|User Database(*.udf)|Open Bin File(*.abs)|"
    "Default Database pure data(*.ddd)|";

}  // namespace

// The window's side of the file commands.
class FrameDocumentHooks : public cf::DocumentHooks {
public:
    // The frame owns these hooks through m_hooks, so the reference stays valid for as long as the
    // document can call them.
    explicit FrameDocumentHooks(CMainFrame& frame) : m_frame(frame) {}
    // "[*]" shows the modified mark while the document has unsaved edits.
    void SetTitle(const std::string& title) override {
        m_frame.setWindowTitle(QString::fromStdString(title) + QStringLiteral("[*]"));
    }
    // Asks for the database area with the same dialog that AskOpenChoices uses for Abs files.
    cf::DatabaseArea SelectDataBase() override {
        return m_frame.Dialogs().SelectDataBase(&m_frame);
    }
    void TreeChanged() override {}  // the navigator follows the model item by item
    // Empties the program list in the right pane. The list is looked up through the seam each time
    // rather than kept.
    void ClearList() override { ProgramListSeam::Clear(m_frame.GetProgramList()); }

private:
    CMainFrame& m_frame;
};

// Members are built in declaration order: the schema, the database over it, the navigator model
// over the database, then the hooks.
CMainFrame::CMainFrame(cf::Prompter& prompter, cf::Profile& profile, FrameDialogs* dialogs,
                       QWidget* parent)
    : QMainWindow(parent),
      m_prompter(prompter),
      m_profile(profile),
      m_dialogs(dialogs ? dialogs : new QtFrameDialogs),
      m_schema(std::make_unique<cf::NodeSchema>()),
      m_database(std::make_unique<cf::ChannelDatabase>(*m_schema, prompter)),
      m_navigatorModel(std::make_unique<cf::NavigatorModel>(*m_database)),
      m_hooks(std::make_unique<FrameDocumentHooks>(*this)) {
    // The schema is made without a prompter, so it receives one here before anything loads a
    // template into it.
    m_schema->SetPrompter(&prompter);
    // The document is built in the body, once the database, the navigator model and the hooks it
    // calls back are all in place.
    m_document =
        std::make_unique<cf::Document>(*m_database, *m_navigatorModel, profile, prompter, *m_hooks);
    // Templates are looked up from the executable's folder and the default configuration folder.
    // SetScriptLocation can replace this loader later.
    m_templateLoader = std::make_unique<cf::TemplateLoader>(
        *m_schema, prompter,
        cf::ScriptLocation::ForExecutable(QCoreApplication::applicationDirPath().toStdString(),
                                          cf::DefaultConfigDir()));
    // Sets the loader's file chooser and its schema-ready handler. Every new loader needs this
    // call, since it starts without them.
    ConnectTemplateLoader();
    g_instance = this;
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QString::fromLatin1(cf::kUntitledTitle));
    // The actions come first, because the menus and the tool bar fetch them from m_actions by id.
    CreateActions();
    CreateMenus();
    // The tool bar must exist before UpdateCommandStates, which reads m_toolBar.
    CreateToolBar();
    CreateStatusBar();
    SeedFavoriteGroupNames();
    // The navigator and the right pane are created inside m_splitter, so deleting the splitter
    // later takes both with it.
    CreatePanes();
    ConnectEditSession();
    StatusFeedback::Connect(*this);
    auto* fileDrop = new FileDropOpener(*this);
    connect(fileDrop, &FileDropOpener::fileDropped, this,
            [this](const QString& path) { OpenDroppedFile(path.toStdString()); });
    // The first pass of the enable rules, run once every action and the tool bar exist.
    UpdateCommandStates();
    // The first start's size. Restore then applies the placement kept in the profile, along with
    // the splitter sizes.
    resize(kInitialWidth, kInitialHeight);
    WindowPlacement::Restore(*this, *m_splitter, m_profile);
}

CMainFrame::~CMainFrame() {
    // The history goes while the list it hands its commands to is still there.
    delete findChild<EditSession*>(QString(), Qt::FindDirectChildrenOnly);
    // The tree widget goes before the model it observes.
    delete m_splitter;
    // Deleting the splitter also deleted the navigator and the right pane. Their pointers are
    // cleared so that GetNavigator and the seam are not handed freed widgets.
    m_splitter = nullptr;
    m_navigator = nullptr;
    m_rightPane = nullptr;
    if (g_instance == this) g_instance = nullptr;
}

CMainFrame* CMainFrame::Instance() { return g_instance; }

CNavigator* CMainFrame::GetNavigator() const { return m_navigator; }

// The program list is found inside the right pane on each call, not stored in the window.
CChanForgeView* CMainFrame::GetProgramList() const { return ProgramListSeam::Find(m_rightPane); }

// The flag lives in the document. SetModifiedFlag changes it only by way of the history.
bool CMainFrame::ModifiedFlag() const { return m_document->ModifiedFlag(); }

// Edits reach the flag through the history (ConnectEditSession); one that
// comes here did not go through it.
void CMainFrame::SetModifiedFlag(bool modified) {
    EditSession& session = EditSession::Of(*this);
    // True records an edit the history did not see. False marks the history's current state as the
    // saved one.
    if (modified)
        session.UnrecordedEdit();
    else
        session.Saved();
}

void CMainFrame::ConnectEditSession() {
    EditSession& session = EditSession::Of(*this);
    // Every change in the history copies its modified state into the document and refreshes the
    // menus and the tool bar.
    connect(&session, &EditSession::changed, this, [this, &session] {
        m_document->SetModifiedFlag(session.Modified());
        UpdateCommandStates();
    });
}

const std::string& CMainFrame::CurrentPath() const { return m_document->CurrentPath(); }

const std::string& CMainFrame::CurrentExtension() const { return m_document->CurrentExtension(); }

// ---- construction ----

QAction* CMainFrame::AddCommand(int id, const QString& text, const QString& prompt) {
    // Each command is a QAction owned by the window, with its id in data() and its prompt as the
    // status tip. A second call with the same id replaces the map entry.
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setStatusTip(prompt);
    m_actions[id] = action;
    return action;
}

void CMainFrame::CreateActions() {
    auto* open = AddCommand(cmd::kFileOpen, QStringLiteral("&Open...\tCtrl+O"),
                            QStringLiteral("Open an existing document"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    open->setToolTip(QStringLiteral("Open"));
    connect(open, &QAction::triggered, this, &CMainFrame::OnFileOpen);

    auto* openFolder = AddCommand(cmd::kFileOpenFolder, QStringLiteral("Open Enigma2 &Folder..."),
                                  QStringLiteral("Open the Enigma2 settings of a folder"));
    connect(openFolder, &QAction::triggered, this, &CMainFrame::OnFileOpenFolder);

    auto* save = AddCommand(cmd::kFileSave, QStringLiteral("&Save\tCtrl+S"),
                            QString::fromUtf8("保存当前文档"));
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    save->setToolTip(QStringLiteral("Save"));
    connect(save, &QAction::triggered, this, &CMainFrame::OnFileSave);

    auto* exportAs = AddCommand(cmd::kFileExport, QStringLiteral("&Export..."),
                                QStringLiteral("Save the database in another file format"));
    connect(exportAs, &QAction::triggered, this, &CMainFrame::OnFileExport);

    // Close discards whether the file was actually closed, because CloseCurrentFile refreshes the
    // command states either way.
    auto* close =
        AddCommand(cmd::kFileClose, QStringLiteral("&Close"), QString::fromUtf8("关闭当前文档"));
    close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    close->setToolTip(QStringLiteral("Close"));
    connect(close, &QAction::triggered, this, [this] { CloseCurrentFile(); });

    auto* exitApp = AddCommand(cmd::kAppExit, QStringLiteral("E&xit"),
                               QStringLiteral("Quit the application; prompts to save documents"));
    // Exit closes the window, so it passes through closeEvent, which cancels transfers and offers
    // to save.
    connect(exitApp, &QAction::triggered, this, &QWidget::close);

    // These add the transfer, view and key-only commands to m_actions before any menu is built.
    CreateProcessActions();
    CreateViewActions();
    CreateKeyActions();
    EditMenu::Of(*this);
}

void CMainFrame::CreateProcessActions() {
    // The transfer commands. Each one gets an action that hands its id to TransferMenu through
    // RunTransferCommand.
    const struct {
        int id;
        const char* text;
        const char* prompt;
    } commands[] = {
        {cmd::kUpload, "&UpLoad  (STB --> PC)", "Read a database from the receiver into a file"},
        {cmd::kDownload, "&DownLoad  (PC --> STB)", "Write the open database into the receiver"},
        {cmd::kDownloadFile, "DownLoad &File (PC --> STB)",
         "Write a database file into the receiver"},
        {cmd::kSerialPort, "Serial &Port", "Choose the serial port and the transfer format"},
        {cmd::kDownloadAbsSettings, "DownLoad abs Settings",
         "Choose which databases of an All Code image are downloaded"},
        {cmd::kRestoreBackup, "Restore &Backup…",
         "Send a backup of the receiver's databases back to it"},
        {cmd::kBackupSettings, "&Backups…",
         "Choose whether and where downloads back up the receiver's databases"},
    };
    for (const auto& command : commands) {
        // The texts are read as UTF-8 because some use the ellipsis character; the prompts are
        // plain Latin-1.
        QAction* action = AddCommand(command.id, QString::fromUtf8(command.text),
                                     QString::fromLatin1(command.prompt));
        // The id is copied, so each lambda runs its own command.
        const int id = command.id;
        connect(action, &QAction::triggered, this, [this, id] { RunTransferCommand(id); });
    }
}

void CMainFrame::CreateViewActions() {
    auto* toolBar = AddCommand(cmd::kViewToolBar, QStringLiteral("&Tool Bar"),
                               QStringLiteral("Show or hide the toolbar"));
    // Both view toggles start checked, matching the shown tool bar and status bar.
    toolBar->setCheckable(true);
    toolBar->setChecked(true);
    connect(toolBar, &QAction::toggled, this, [this](bool on) { m_toolBar->setVisible(on); });

    auto* statusBarAction = AddCommand(cmd::kViewStatusBar, QStringLiteral("&Status Bar"),
                                       QStringLiteral("Show or hide the status bar"));
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    connect(statusBarAction, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });

    auto* about = AddCommand(cmd::kAppAbout, QStringLiteral("About ChanForge(&A)..."),
                             QStringLiteral("Display program information and version"));
    connect(about, &QAction::triggered, this, [this] { m_dialogs->ShowAbout(this); });
}

// Commands that only have keys: they act wherever the focus is in the window.
void CMainFrame::CreateKeyActions() {
    // Builds an action with no text that sits in no menu. Adding it to the window with addAction
    // is what makes its shortcut work.
    auto addKey = [this](int id, const QKeySequence& keys, auto handler) {
        QAction* action = AddCommand(id, QString(), QString());
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    addKey(cmd::kFileNew, QKeySequence(Qt::CTRL | Qt::Key_N), [this] { OnFileNew(); });
    addKey(cmd::kFilePrint, QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PrintProgramList(); });
    // F6 and Shift+F6 move the focus forward and back through the panes, wrapping around at either
    // end.
    addKey(cmd::kNextPane, QKeySequence(Qt::Key_F6), [this] { FocusPane(1); });
    addKey(cmd::kPrevPane, QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { FocusPane(-1); });
}

void CMainFrame::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File(&F)"));
    file->addAction(m_actions[cmd::kFileOpen]);
    // The recent files list appears as a submenu directly under Open.
    file->addMenu(RecentFilesMenu::Of(*this).Menu());
    file->addAction(m_actions[cmd::kFileOpenFolder]);
    file->addSeparator();
    file->addAction(m_actions[cmd::kFileSave]);
    file->addAction(m_actions[cmd::kFileExport]);
    file->addAction(ToolsMenu::Of(*this).ExportCsvAction());
    file->addSeparator();
    file->addAction(m_actions[cmd::kFileClose]);
    file->addSeparator();
    file->addAction(m_actions[cmd::kAppExit]);

    menuBar()->addMenu(EditMenu::Of(*this).CreateMenu(this));

    QMenu* process = menuBar()->addMenu(QStringLiteral("&Process"));
    process->addAction(m_actions[cmd::kUpload]);
    process->addAction(m_actions[cmd::kDownload]);
    process->addSeparator();
    process->addAction(m_actions[cmd::kDownloadFile]);
    process->addAction(m_actions[cmd::kRestoreBackup]);

    QMenu* setting = menuBar()->addMenu(QStringLiteral("&Setting"));
    setting->addAction(m_actions[cmd::kSerialPort]);
    setting->addAction(m_actions[cmd::kDownloadAbsSettings]);
    setting->addAction(m_actions[cmd::kBackupSettings]);

    QMenu* view = menuBar()->addMenu(QStringLiteral("View(&V)"));
    view->addAction(m_actions[cmd::kViewToolBar]);
    view->addAction(m_actions[cmd::kViewStatusBar]);

    menuBar()->addMenu(ToolsMenu::Of(*this).Menu());

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help(&H)"));
    help->addAction(m_actions[cmd::kAppAbout]);

    // Opening any of these menus reruns the enable rules, so their entries match the document at
    // that moment. The edit and tools menus are not in this list.
    for (QMenu* menu : {file, process, setting, view, help})
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
}

void CMainFrame::CreateToolBar() {
    // The tool bar shows three file commands, then the edit menu's entries after a separator.
    m_toolBar = new QToolBar(QStringLiteral("Standard"), this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setMovable(true);
    m_toolBar->setFloatable(true);
    m_toolBar->setAllowedAreas(Qt::AllToolBarAreas);
    m_toolBar->addAction(m_actions[cmd::kFileOpen]);
    m_toolBar->addAction(m_actions[cmd::kFileSave]);
    m_toolBar->addAction(m_actions[cmd::kFileClose]);
    m_toolBar->addSeparator();
    EditMenu::Of(*this).AddToToolBar(*m_toolBar);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    // Hiding the bar by its own context menu keeps the View item in step.
    connect(m_toolBar, &QToolBar::visibilityChanged, m_actions[cmd::kViewToolBar],
            &QAction::setChecked);
}

void CMainFrame::CreateStatusBar() {
    // The idle text; a menu item's prompt covers it while the pointer is on it.
    statusBar()->addWidget(new QLabel(QStringLiteral("Ready"), this), 1);
}

void CMainFrame::CreatePanes() {
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("outerSplitter"));
    // Neither pane can be dragged down to nothing.
    m_splitter->setChildrenCollapsible(false);
    m_navigator = new CNavigator(*this, *m_navigatorModel, m_splitter);
    // The right pane comes from the seam. The list view inside it is reached later through
    // GetProgramList.
    m_rightPane = ProgramListSeam::CreateRightPane(*this, m_splitter);
    m_splitter->addWidget(m_navigator);
    m_splitter->addWidget(m_rightPane);
    // Extra width from resizing goes to the right pane, while the navigator keeps its width.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({kNavigatorWidth + 60, 1000});
    setCentralWidget(m_splitter);
    // Selecting a tree node refills the list. Rows dragged from the list onto a favourite group in
    // the tree join that group.
    connect(m_navigator, &CNavigator::nodeSelected, this,
            [this](cf::NavNode* node) { ProgramListSeam::Fill(GetProgramList(), node); });
    connect(m_navigator, &CNavigator::rowsDroppedOnGroup, this,
            [this](const std::vector<int>& rows, cf::NavNode* group) {
                ProgramListSeam::AddRowsToGroup(GetProgramList(), rows, group);
            });
}

void CMainFrame::SeedFavoriteGroupNames() {
    // Gives every group slot without a stored name a default one, and leaves names the profile
    // already holds unchanged.
    for (int i = 0; i < kFavoriteGroupSlots; ++i) {
        // Both buffers are 32 bytes. snprintf cuts any longer result and always terminates it, so
        // for i = 0 the name becomes "Favor Group 1".
        char entry[32];
        std::snprintf(entry, sizeof entry, cf::kFavorGroupEntryFormat, i);
        if (!m_profile.get(cf::kFavorGroupSection, entry).empty()) continue;
        char name[32];
        std::snprintf(name, sizeof name, "Favor Group %d", i + 1);
        m_profile.set(cf::kFavorGroupSection, entry, name);
    }
}

// ---- state ----

QAction* CMainFrame::CommandAction(int id) const {
    // Returns null for an id that has no action, without adding an entry to the map.
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommandStates() {
    const bool open = m_document->IsOpen();
    // A list without a file of a kind that can be written acts as Export.
    m_actions[cmd::kFileSave]->setEnabled(open);
    m_actions[cmd::kFileExport]->setEnabled(open);
    m_actions[cmd::kFileClose]->setEnabled(open);
    m_actions[cmd::kDownload]->setEnabled(m_document->CanDownload());
    // While the window is not visible, the item stays checked. Otherwise it follows whether the
    // bar would show inside the window.
    m_actions[cmd::kViewToolBar]->setChecked(m_toolBar->isVisibleTo(this) || !isVisible());
    // A save the window did not run itself (before a download) also saved the edits.
    EditSession::Of(*this).FollowDocument();
    // Drives the "[*]" mark that FrameDocumentHooks appends to every title.
    setWindowModified(m_document->ModifiedFlag());
    EditMenu::Of(*this).UpdateStates();
}

void CMainFrame::BeginBusy() {
    // Busy calls nest: only the outermost BeginBusy sets the wait cursor, and only its matching
    // EndBusy restores it. For example, Begin, Begin, End, End takes the depth through 1, 2, 1, 0.
    // An EndBusy with no BeginBusy does nothing.
    if (m_busyDepth++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void CMainFrame::EndBusy() {
    if (m_busyDepth > 0 && --m_busyDepth == 0) QApplication::restoreOverrideCursor();
}

// ---- file commands ----

void CMainFrame::OnFileOpen() {
    // The dialog starts in the list folder the profile keeps, as worked out from the current path.
    const std::string folder = cf::ListDialogFolder(m_profile, CurrentPath());
    FileRequest request;
    request.open = true;
    request.initialDir = folder;
    request.filterText = kOpenFilter;
    request.flags = CFileExportDialog::kHideReadOnly | CFileExportDialog::kOverwritePrompt;
    const std::string path = m_dialogs->ChooseFile(this, request);
    // An empty path means the user cancelled the dialog.
    if (path.empty()) return;
    OpenFile(path);
}

void CMainFrame::OnFileOpenFolder() {
    FileRequest request;
    request.folder = true;
    const std::string path = m_dialogs->ChooseFile(this, request);
    if (!path.empty()) OpenFile(path);
}

void CMainFrame::OpenDroppedFile(const std::string& path) { OpenFile(path); }

void CMainFrame::OpenFile(const std::string& path) {
    // The choices are asked before the busy cursor is set, since they may open dialogs.
    const cf::OpenChoices choices = AskOpenChoices(path);
    BeginBusy();
    const bool opened = m_document->ReplaceWith(path, choices);
    // Cancel at the save prompt leaves the open list, its history and views as they were.
    const bool replaced = opened || !m_document->IsOpen();
    // The history is reset when a new file came in, or when the old one was closed but the new one
    // failed to open. In both cases its steps no longer belong to the open rows.
    if (replaced) EditSession::Of(*this).DocumentReplaced();
    if (opened) m_navigator->ShowOpenedFile();
    EndBusy();
    UpdateCommandStates();
    // documentChanged follows the state update, and is emitted only when the open document
    // actually changed.
    if (replaced) Q_EMIT documentChanged();
    if (opened) {
        // Only a successful open is remembered as the next dialog's folder and reported in the
        // status bar.
        cf::RememberListFolder(m_profile, path);
        StatusFeedback::ReportImport(*this);
    }
}

cf::OpenChoices CMainFrame::AskOpenChoices(const std::string& path) {
    cf::OpenChoices choices;
    // Every kind starts with the kept audio channel. Abs files also ask for the database area, and
    // Sdx and Enigma2 imports ask for the default values.
    choices.audioChannel = m_defaultAudioChannel;
    const cf::FileKind kind = cf::FileKindOf(path);
    if (kind == cf::FileKind::Abs) choices.area = m_dialogs->SelectDataBase(this);
    if (kind == cf::FileKind::Sdx || kind == cf::FileKind::Enigma2) {
        // OK keeps the choice for the next import (the check box in the
        // profile); Cancel imports with the kept one.
        cf::SdxImportDefaults defaults{m_defaultAudioChannel,
                                       cf::ImportWithoutPidsFromProfile(m_profile)};
        if (const auto chosen = m_dialogs->SetDefaultValue(this, defaults)) {
            defaults = *chosen;
            m_defaultAudioChannel = defaults.audioChannel;
            cf::StoreImportWithoutPids(m_profile, defaults.withoutPids);
        }
        // With Cancel the kept values are used as they were. With OK the chosen ones are used, and
        // they are also kept for the next import.
        choices.audioChannel = defaults.audioChannel;
        choices.withoutPids = defaults.withoutPids;
    }
    return choices;
}

bool CMainFrame::SaveFile(const std::string& path) {
    BeginBusy();
    // Only a successful write marks the history saved and remembers the folder. A failed save
    // leaves the modified mark in place.
    const bool saved = m_document->SaveFile(path);
    if (saved) EditSession::Of(*this).Saved();
    if (saved) cf::RememberListFolder(m_profile, path);
    EndBusy();
    UpdateCommandStates();
    return saved;
}

void CMainFrame::OnFileSave() {
    if (!m_document->IsOpen()) return;
    if (m_document->CanSave())
        SaveFile(m_document->CurrentPath());
    else
        OnFileExport();  // an imported list is saved as a database file
}

void CMainFrame::OnFileExport() {
    if (!m_document->IsOpen()) return;
    FileRequest request;
    request.open = false;
    request.initialName = m_document->ExportInitialName();
    request.filterText = kExportFilter;
    request.flags = CFileExportDialog::kHideReadOnly | CFileExportDialog::kOverwritePrompt |
                    CFileExportDialog::kCreatePrompt;
    // A kind that cannot be written from the open file is refused in the
    // dialog, before it offers to create the file.
    request.acceptPath = [this](const std::string& path) {
        return m_document->CheckExportTarget(path);
    };
    const std::string target = m_dialogs->ChooseFile(this, request);
    if (target.empty()) return;
    BeginBusy();
    // Unlike SaveFile, a successful export does not mark the history saved, so the open document
    // keeps its modified state.
    if (m_document->ExportTo(target)) cf::RememberListFolder(m_profile, target);
    EndBusy();
    UpdateCommandStates();
}

bool CMainFrame::SaveIfModified() { return m_document->SaveIfModified(); }

bool CMainFrame::CloseCurrentFile() {
    // Closing can stop at the save prompt. Only a real close resets the history and emits
    // documentChanged.
    const bool closed = m_document->CloseCurrentFile();
    if (closed) EditSession::Of(*this).DocumentReplaced();
    UpdateCommandStates();
    if (closed) Q_EMIT documentChanged();
    return closed;
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // A running transfer is cancelled and its worker stopped before anything closes.
    TransferMenu::Of(*this).CancelRunningTransfer();
    // Cancel at the save prompt (or a failed save) keeps the editor open.
    if (!CloseCurrentFile()) {
        event->ignore();
        return;
    }
    // The window placement and splitter sizes are stored only once the close is certain.
    WindowPlacement::Save(*this, *m_splitter, m_profile);
    event->accept();
}

// ---- template ----

void CMainFrame::ConnectTemplateLoader() {
    // Template dialogs go through the same FrameDialogs as the file commands. An empty path
    // becomes no choice.
    m_templateLoader->SetFileChooser(
        [this](const cf::FileChoiceRequest& choice) -> std::optional<std::string> {
            FileRequest request;
            request.open = choice.open;
            request.initialName = choice.initialName;
            request.filterText = choice.filter;
            request.flags = CFileExportDialog::kHideReadOnly | CFileExportDialog::kOverwritePrompt;
            std::string path = m_dialogs->ChooseFile(this, request);
            if (path.empty()) return std::nullopt;
            return path;
        });
    m_templateLoader->SetSchemaReadyHandler([this] {
        // Field positions cached by the database belong to the old layout.
        m_database->Reset();
        // No step may write into the emptied database.
        EditSession::Of(*this).DocumentReplaced();
        // The program list rebuilds its columns from the new layout.
        ProgramListSeam::RebuildColumns(GetProgramList());
        Q_EMIT schemaChanged();
    });
}

void CMainFrame::SetScriptLocation(const cf::ScriptLocation& location) {
    // The old loader is discarded, so its chooser and handler are set again on the new one.
    m_templateLoader = std::make_unique<cf::TemplateLoader>(*m_schema, m_prompter, location);
    ConnectTemplateLoader();
}

void CMainFrame::LoadTemplateAtStartup() { m_templateLoader->LoadTemplateAtStartup(); }

// ---- other commands ----

void CMainFrame::OnFileNew() {
    // A template loaded over an open database would reinterpret its records in
    // another layout; the open file is closed (with the save offer) first.
    if (!CloseCurrentFile()) return;
    LoadTemplateAtStartup();
}

void CMainFrame::RenameGroup() { ProgramListSeam::RenameGroup(GetProgramList()); }

void CMainFrame::PrintProgramList() {
    // Prints the list view's model as a table under the window title. Nothing happens when there
    // is no view or no model.
    QAbstractItemView* view = ProgramListSeam::ItemView(GetProgramList());
    if (!view || !view->model()) return;
    PrintTable(*view->model(), windowTitle(), this);
}

void CMainFrame::RunTransferCommand(int id) { TransferMenu::Of(*this).Run(id); }

void CMainFrame::FocusPane(int step) {
    QList<QWidget*> panes;
    // The panes in focus order: the navigator first, then those of the right pane's focus widgets
    // that exist.
    panes << m_navigator;
    for (QWidget* pane : ProgramListSeam::FocusPanes(m_rightPane))
        if (pane) panes << pane;
    if (panes.isEmpty()) return;
    int current = -1;
    for (int i = 0; i < panes.size(); ++i)
        if (panes.at(i)->isAncestorOf(focusWidget()) || panes.at(i) == focusWidget()) current = i;
    const int count = static_cast<int>(panes.size());
    // Without a current pane, the focus goes to the first one. Otherwise the step wraps both ways:
    // with 3 panes, current 0 and step -1, ((0 - 1) % 3 + 3) % 3 = 2.
    const int next = current < 0 ? 0 : ((current + step) % count + count) % count;
    panes.at(next)->setFocus(Qt::OtherFocusReason);
}
