#pragma once

#include <QMainWindow>
#include <map>
#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QLabel;
class QSplitter;
class QToolBar;
class QWidget;
class CNavigator;
class CChanForgeView;
class FrameDialogs;

namespace cf {
class ChannelDatabase;
class Document;
class NavigatorModel;
class NodeSchema;
class Profile;
class Prompter;
class TemplateLoader;
struct OpenChoices;
struct ScriptLocation;
}  // namespace cf

// Command ids of the menus, the toolbar and the accelerators. Each QAction
// carries its id in data(), so tests and the enable rules find it by id.
namespace cmd {
constexpr int kFileNew = 57600;
constexpr int kFileOpen = 57601;
constexpr int kFilePrint = 57607;
constexpr int kFileSave = 32791;
constexpr int kFileExport = 32792;
constexpr int kFileClose = 32771;
constexpr int kAppExit = 57665;
constexpr int kUpload = 32774;
constexpr int kDownload = 32775;
constexpr int kDownloadFile = 32776;
constexpr int kSerialPort = 32777;
constexpr int kDownloadAbsSettings = 32799;
constexpr int kRestoreBackup = 32850;
constexpr int kBackupSettings = 32851;
constexpr int kFileOpenFolder = 32852;
constexpr int kViewToolBar = 59392;
constexpr int kViewStatusBar = 59393;
constexpr int kAppAbout = 57664;
constexpr int kNextPane = 57680;
// "Recent Files" and its entries (the first one's id, then one more per entry).
constexpr int kFileRecentFiles = 32800;
constexpr int kFileRecentFirst = 57616;
constexpr int kPrevPane = 57681;
constexpr int kEditUndo = 57643;
constexpr int kEditRedo = 57644;
constexpr int kMoveToTop = 33002;
constexpr int kMoveToBottom = 33003;
constexpr int kEditFind = 57636;
constexpr int kEditFindNext = 57640;
constexpr int kEditFindPrevious = 33001;
}  // namespace cmd

// The one main window. It owns the schema, the database, the open-file state
// (through the Qt-free cf::Document) and the panes: the navigator on the left,
// the right pane (switch bar above the program list) on the right.
// Every view and dialog finds the shared state through Instance().
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    // prompter and profile outlive the window. dialogs == null uses the real
    // Qt dialogs; tests pass a scripted FrameDialogs. The frame takes ownership.
    CMainFrame(cf::Prompter& prompter, cf::Profile& profile, FrameDialogs* dialogs = nullptr,
               QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The window created last and not yet destroyed; null when none exists.
    static CMainFrame* Instance();

    // The tree in the left pane; null only while the panes do not exist.
    CNavigator* GetNavigator() const;
    // The program list in the right pane's lower row; null while it does not exist.
    CChanForgeView* GetProgramList() const;

    // Shared state.
    cf::NodeSchema& Schema() { return *m_schema; }
    cf::ChannelDatabase& Database() { return *m_database; }
    cf::NavigatorModel& Navigator() { return *m_navigatorModel; }
    cf::Document& Doc() { return *m_document; }
    cf::Prompter& GetPrompter() { return m_prompter; }
    cf::Profile& GetProfile() { return m_profile; }
    FrameDialogs& Dialogs() { return *m_dialogs; }

    // Unsaved edits exist. The edit history sets it (and clears it when every
    // step since the save is undone); open and save clear it. Setting it here
    // is for an edit made outside the history: the history is forgotten.
    bool ModifiedFlag() const;
    void SetModifiedFlag(bool modified);
    // Full path of the open file (empty when none) and its last three characters.
    const std::string& CurrentPath() const;
    const std::string& CurrentExtension() const;

    // The action of a command id, or null.
    QAction* CommandAction(int id) const;
    // Creates the action of a command id, owned by the window; CommandAction finds it.
    QAction* AddCommand(int id, const QString& text, const QString& prompt);
    // Re-evaluates the enable rules of the menus and the toolbar.
    void UpdateCommandStates();

    // Busy cursor around long operations; calls nest.
    void BeginBusy();
    void EndBusy();

    // File commands.
    // Asks for a file, then opens it in place of the open one.
    void OnFileOpen();
    // File > Open Enigma2 Folder: a settings folder chosen as a folder.
    void OnFileOpenFolder();
    // Asks what the file's kind needs (the database of an ".abs", the import
    // choices of an ".sdx"), then offers to save and closes the open file, then
    // opens path. Cancel at the prompt leaves the open file as it was.
    void OpenFile(const std::string& path);
    // A file dropped on the window: opened as OpenFile does.
    void OpenDroppedFile(const std::string& path);
    bool SaveFile(const std::string& path);
    // Saves the open file in place, or, for a list whose file cannot be
    // written (an imported ".txt" or ".sdx"), runs Export.
    void OnFileSave();
    void OnFileExport();
    // False when the user cancelled or the save failed.
    bool SaveIfModified();
    // False when the user cancelled (or the save asked for failed).
    bool CloseCurrentFile();

    // Loads "script.ini", or asks "Load Template ?" and parses a chosen header.
    // Runs at start-up and again on Ctrl+N; emits schemaChanged when a schema
    // was installed.
    void LoadTemplateAtStartup();
    // Where "script.ini" is read and written; by default beside the executable,
    // else in the user's config folder.
    void SetScriptLocation(const cf::ScriptLocation& location);

    // Rename Group on the selected favourite group (Enter in the tree).
    void RenameGroup();
    // The audio channel the next SatCodex import writes (0 Left ... 3 Mono);
    // the last one confirmed in "Set Default Value", kept until the program ends.
    int DefaultAudioChannel() const { return m_defaultAudioChannel; }

Q_SIGNALS:
    // The schema was (re)loaded: the list rebuilds its columns.
    void schemaChanged();
    // The open file changed (opened, closed or failed): views refresh.
    void documentChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateProcessActions();
    void CreateViewActions();
    void CreateKeyActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateStatusBar();
    void CreatePanes();
    void SeedFavoriteGroupNames();
    void ConnectTemplateLoader();
    void ConnectEditSession();
    void FocusPane(int step);
    cf::OpenChoices AskOpenChoices(const std::string& path);
    void OnFileNew();
    void PrintProgramList();
    void RunTransferCommand(int id);

    cf::Prompter& m_prompter;
    cf::Profile& m_profile;
    std::unique_ptr<FrameDialogs> m_dialogs;
    std::unique_ptr<cf::NodeSchema> m_schema;
    std::unique_ptr<cf::ChannelDatabase> m_database;
    std::unique_ptr<cf::NavigatorModel> m_navigatorModel;
    std::unique_ptr<cf::Document> m_document;
    std::unique_ptr<class FrameDocumentHooks> m_hooks;
    std::unique_ptr<cf::TemplateLoader> m_templateLoader;

    QSplitter* m_splitter = nullptr;
    CNavigator* m_navigator = nullptr;
    QWidget* m_rightPane = nullptr;
    QToolBar* m_toolBar = nullptr;
    std::map<int, QAction*> m_actions;
    int m_busyDepth = 0;
    int m_defaultAudioChannel = 0;
};
