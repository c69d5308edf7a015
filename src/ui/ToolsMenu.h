#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class QAction;
class QMenu;
class ListToolDialogs;

namespace cf {
class ChannelDatabase;
}

namespace cmd {
constexpr int kToolsReference = 32830;
constexpr int kToolsMerge = 32831;
constexpr int kToolsDuplicates = 32832;
constexpr int kToolsApplyCsv = 32833;
constexpr int kFileExportCsv = 32834;
}  // namespace cmd

// The "Tools" menu (reference order, adding from another list, duplicates,
// applying a CSV) and "File" > "Export CSV…". One lives with the main window,
// as its child. Each command runs with the busy cursor, changes the database
// as one edit and reports its summary in the status bar.
class ToolsMenu : public QObject {
    Q_OBJECT

public:
    static ToolsMenu& Of(CMainFrame& frame);

    QMenu* Menu() const { return m_menu; }
    QAction* ExportCsvAction() const { return m_exportCsv; }
    // The action of one of the ids above, or null.
    QAction* Action(int id) const;
    // Tests answer the dialogs from a script. Takes ownership.
    void SetDialogs(std::unique_ptr<ListToolDialogs> dialogs);

    void ApplyReferenceList();
    void AddFromAnotherList();
    void FindDuplicates();
    void ApplyCsv();
    void ExportCsv();

private:
    explicit ToolsMenu(CMainFrame& frame);
    QAction* AddAction(int id, const QString& text, const QString& prompt,
                       void (ToolsMenu::*run)());
    void UpdateStates();
    std::string ChooseFile(bool open, const char* filter, const std::string& initialName);
    // Reads another list (any kind the editor opens) into db; false after the reader's message.
    // A reference lends only its order: its services without PIDs are read too.
    bool ReadOtherList(const std::string& path, cf::ChannelDatabase& db, bool reference);
    // Runs edit as one step of the edit history; true when it changed the
    // database, which then is marked modified and shown anew.
    bool RunEdit(const std::string& name, const std::function<bool()>& edit);
    void ShowSummary(const std::string& summary);

    CMainFrame& m_frame;
    std::unique_ptr<ListToolDialogs> m_dialogs;
    QMenu* m_menu;
    QAction* m_exportCsv = nullptr;
};
