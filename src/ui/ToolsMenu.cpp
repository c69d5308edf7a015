/*
 * Builds a Tools menu of list commands, plus an Export CSV action that is held in m_exportCsv and
 * kept out of m_menu. Of gives each window one ToolsMenu as its child. Each command needs an open
 * document and asks for a file through the window's dialogs. It then reads or computes under a
 * busy cursor, applies any change through RunEdit as one undo step, and reports in the status bar.
 * The actions are enabled only while a document is open, checked again on each document change and
 * each time the menu opens. SetDialogs swaps the source of the list-tool choices.
 */
#include "ToolsMenu.h"

#include <QAction>
#include <QMenu>
#include <QStatusBar>

#include "CFileExportDialog.h"
#include "CMainFrame.h"
#include "CNavigator.h"
#include "ChannelDatabase.h"
#include "CsvExchange.h"
#include "DatabaseFiles.h"
#include "Document.h"
#include "EditSession.h"
#include "EditStack.h"
#include "DuplicateFinder.h"
#include "FileFilter.h"
#include "FileUtil.h"
#include "FrameDialogs.h"
#include "ListMerge.h"
#include "ListToolDialogs.h"
#include "NavigatorModel.h"
#include "ProgramListSeam.h"
#include "Prompter.h"
#include "ReferenceOrder.h"
#include "SatCodexImport.h"

namespace {

// Ends the busy cursor however the command leaves.
class BusyCursor {
public:
    // The constructor starts the busy cursor and the destructor ends it, so an early return cannot
    // leave it on.
    explicit BusyCursor(CMainFrame& frame) : m_frame(frame) { m_frame.BeginBusy(); }
    ~BusyCursor() { m_frame.EndBusy(); }

private:
    CMainFrame& m_frame;
};

// Replaces the extension of the last path part: "/x/list.abs" becomes "/x/list.csv", and
// "/a.b/list" becomes "/a.b/list.csv" because a dot in a folder name is not an extension.
std::string WithExtension(const std::string& path, const char* extension) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? path.substr(0, dot) : path) + extension;
}

}  // namespace

ToolsMenu::ToolsMenu(CMainFrame& frame)
    : QObject(&frame),
      m_frame(frame),
      m_dialogs(std::make_unique<QtListToolDialogs>()),
      m_menu(new QMenu(QStringLiteral("&Tools"), &frame)) {
    setObjectName(QStringLiteral("toolsMenu"));
    m_menu->setObjectName(QStringLiteral("tools"));
    m_menu->addAction(AddAction(cmd::kToolsReference, QStringLiteral("Apply &Reference List…"),
                                QStringLiteral("Put the programs into the order of another list"),
                                &ToolsMenu::ApplyReferenceList));
    m_menu->addAction(
        AddAction(cmd::kToolsMerge, QStringLiteral("&Add From Another List…"),
                  QStringLiteral("Add the satellites, TPs and programs another list has"),
                  &ToolsMenu::AddFromAnotherList));
    m_menu->addAction(
        AddAction(cmd::kToolsDuplicates, QStringLiteral("Find &Duplicates…"),
                  QStringLiteral("List programs entered more than once and delete them"),
                  &ToolsMenu::FindDuplicates));
    m_menu->addSeparator();
    m_menu->addAction(AddAction(cmd::kToolsApplyCsv, QStringLiteral("Apply &CSV…"),
                                QStringLiteral("Take back a program list edited in a spreadsheet"),
                                &ToolsMenu::ApplyCsv));
    // Not added to m_menu; Action and UpdateStates reach it through m_exportCsv.
    m_exportCsv = AddAction(cmd::kFileExportCsv, QStringLiteral("Export C&SV…"),
                            QStringLiteral("Write the program list for a spreadsheet"),
                            &ToolsMenu::ExportCsv);
    connect(&frame, &CMainFrame::documentChanged, this, &ToolsMenu::UpdateStates);
    connect(m_menu, &QMenu::aboutToShow, this, &ToolsMenu::UpdateStates);
    // Sets the starting states for whether a document is open at construction.
    UpdateStates();
}

ToolsMenu& ToolsMenu::Of(CMainFrame& frame) {
    if (auto* menu = frame.findChild<ToolsMenu*>(QString(), Qt::FindDirectChildrenOnly))
        return *menu;
    return *new ToolsMenu(frame);
}

QAction* ToolsMenu::AddAction(int id, const QString& text, const QString& prompt,
                              void (ToolsMenu::*run)()) {
    auto* action = new QAction(text, this);
    // The command id is stored as the action's data, which is how Action finds it.
    action->setData(id);
    action->setStatusTip(prompt);
    connect(action, &QAction::triggered, this, run);
    return action;
}

QAction* ToolsMenu::Action(int id) const {
    // Export CSV is not among the menu's actions, so it is matched directly.
    if (id == cmd::kFileExportCsv) return m_exportCsv;
    for (QAction* action : m_menu->actions())
        if (action->data().toInt() == id && !action->isSeparator()) return action;
    return nullptr;
}

void ToolsMenu::SetDialogs(std::unique_ptr<ListToolDialogs> dialogs) {
    m_dialogs = std::move(dialogs);
}

void ToolsMenu::UpdateStates() {
    const bool open = m_frame.Doc().IsOpen();
    for (QAction* action : m_menu->actions()) action->setEnabled(open);
    // Handled on its own line because the loop above covers only the menu's actions.
    m_exportCsv->setEnabled(open);
}

std::string ToolsMenu::ChooseFile(bool open, const char* filter, const std::string& initialName) {
    FileRequest request;
    request.open = open;
    request.filterText = filter;
    request.initialName = initialName;
    // Both flags are passed to open and save requests alike.
    request.flags = CFileExportDialog::kHideReadOnly | CFileExportDialog::kOverwritePrompt;
    return m_frame.Dialogs().ChooseFile(&m_frame, request);
}

bool ToolsMenu::ReadOtherList(const std::string& path, cf::ChannelDatabase& db, bool reference) {
    cf::OpenChoices choices;
    choices.audioChannel = m_frame.DefaultAudioChannel();
    // A reference list always takes services without PIDs; a list being merged follows the profile
    // setting.
    choices.withoutPids = reference || cf::ImportWithoutPidsFromProfile(m_frame.GetProfile());
    // Only an .abs file asks which database area to read, before the busy cursor starts.
    if (cf::FileKindOf(path) == cf::FileKind::Abs)
        choices.area = m_frame.Dialogs().SelectDataBase(&m_frame);
    // A separate navigator model over db, so reading the other list leaves the window's tree
    // untouched.
    cf::NavigatorModel navigator(db);
    BusyCursor busy(m_frame);
    return cf::OpenDatabaseFile(db, navigator, m_frame.GetProfile(), path, choices);
}

// Runs edit as one named step of the window's history, so that Undo takes the
// whole command back.
bool ToolsMenu::RunEdit(const std::string& name, const std::function<bool()>& edit) {
    CNavigator* navigator = m_frame.GetNavigator();
    // The view is saved before the edit because the tree is rebuilt inside it.
    const cf::NavTreeView view = navigator ? navigator->SaveView() : cf::NavTreeView{};
    bool edited = false;
    // edited records whether the lambda ran and changed something. Returning false also skips
    // clearing the list and rebuilding the tree.
    EditSession::Of(m_frame).Stack().Execute(name, [&] {
        edited = edit();
        if (!edited) return false;
        // Program slots and the TPs of the tree may all have changed: the list
        // forgets its rows and the tree is built anew.
        ProgramListSeam::Clear(m_frame.GetProgramList());
        m_frame.Navigator().BuildNavigatorTree();
        return true;
    });
    // When nothing changed, the view is not restored and the command states are left as they were.
    if (!edited) return false;
    // The rebuilt tree looks as before, and the list shows the selected node again.
    if (navigator) navigator->RestoreView(view);
    m_frame.UpdateCommandStates();
    return true;
}

void ToolsMenu::ShowSummary(const std::string& summary) {
    m_frame.statusBar()->showMessage(QString::fromStdString(summary));
}

void ToolsMenu::ApplyReferenceList() {
    if (!m_frame.Doc().IsOpen()) return;
    const std::string path = ChooseFile(true, kOpenFilter, {});
    if (path.empty()) return;
    // The other list is read into its own database with the window's schema and prompter; the
    // window's list is unchanged until the apply step.
    cf::ChannelDatabase reference(m_frame.Schema(), m_frame.GetPrompter());
    if (!ReadOtherList(path, reference, true)) return;
    std::string summary;
    {
        BusyCursor busy(m_frame);
        // This comparison only describes what the list would change, for the dialog.
        summary = cf::ReferenceSummaryText(cf::CompareWithReference(m_frame.Database(), reference));
    }
    const std::optional<cf::ReferenceOptions> options =
        m_dialogs->ReferenceChoices(&m_frame, summary);
    // Cancelling the choices leaves the list untouched.
    if (!options) return;
    BusyCursor busy(m_frame);
    RunEdit("Apply Reference List", [&] {
        // The summary is replaced by the result of the actual apply.
        summary = cf::ReferenceSummaryText(
            cf::ApplyReferenceOrder(m_frame.Database(), reference, *options));
        return true;
    });
    ShowSummary(summary);
}

void ToolsMenu::AddFromAnotherList() {
    if (!m_frame.Doc().IsOpen()) return;
    const std::string path = ChooseFile(true, kOpenFilter, {});
    if (path.empty()) return;
    cf::ChannelDatabase other(m_frame.Schema(), m_frame.GetPrompter());
    if (!ReadOtherList(path, other, false)) return;
    BusyCursor busy(m_frame);
    cf::MergeResult result;
    RunEdit("Add From Another List", [&] {
        result = cf::MergeLists(m_frame.Database(), other);
        // A merge that succeeded but added nothing is not an edit: 0+0+0 gives false, and only the
        // summary is shown.
        return result.ok && result.satellitesAdded + result.tpsAdded + result.programsAdded > 0;
    });
    // On failure the status bar shows the no-room message.
    ShowSummary(result.ok ? cf::MergeSummaryText(result) : std::string(cf::kMsgNoRoomToLoad));
}

void ToolsMenu::FindDuplicates() {
    if (!m_frame.Doc().IsOpen()) return;
    std::vector<std::vector<int>> groups;
    std::vector<std::vector<cf::DuplicateEntry>> described;
    {
        BusyCursor busy(m_frame);
        // groups holds program indices. described has the same shape and gives the dialog text for
        // each entry.
        groups = cf::FindDuplicates(m_frame.Database());
        described = cf::DescribeDuplicates(m_frame.Database(), groups);
    }
    if (groups.empty()) {
        ShowSummary("No duplicates found");
        m_frame.GetPrompter().message("No duplicates were found.");
        return;
    }
    const std::optional<std::vector<int>> doomed =
        m_dialogs->DuplicatesToDelete(&m_frame, described);
    // A cancelled dialog (nullopt) or an empty selection deletes nothing, for example "3 groups of
    // duplicates, nothing deleted".
    if (!doomed || doomed->empty()) {
        ShowSummary(std::to_string(groups.size()) + " groups of duplicates, nothing deleted");
        return;
    }
    BusyCursor busy(m_frame);
    RunEdit("Delete Duplicates", [&] {
        cf::DeletePrograms(m_frame.Database(), *doomed);
        return true;
    });
    // For example "3 groups of duplicates, 4 programs deleted".
    ShowSummary(std::to_string(groups.size()) + " groups of duplicates, " +
                std::to_string(doomed->size()) + " programs deleted");
}

void ToolsMenu::ApplyCsv() {
    if (!m_frame.Doc().IsOpen()) return;
    // Suggests the current file's name with ".csv" as its extension.
    const std::string path =
        ChooseFile(true, kCsvFilter, WithExtension(m_frame.CurrentPath(), ".csv"));
    if (path.empty()) return;
    std::vector<uint8_t> bytes;
    // The whole file is read before the busy cursor starts; a read failure is reported together
    // with the path.
    if (!cf::ReadWholeFile(path, bytes)) {
        m_frame.GetPrompter().message(std::string(cf::kMsgCannotRead) + "\"" + path + "\"");
        return;
    }
    BusyCursor busy(m_frame);
    cf::CsvApplyResult result;
    // ApplyCsv changes nothing when it fails, so there is nothing to take back.
    RunEdit("Apply CSV", [&] {
        result = cf::ApplyCsv(
            m_frame.Database(),
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), {});
        // A successful apply that changed no value and moved no program is not recorded as an
        // edit.
        return result.ok && (result.valuesChanged || result.programsMoved);
    });
    // An error is shown in both the status bar and the prompter, prefixed with the path.
    if (!result.ok) {
        const std::string text = path + ": " + cf::CsvErrorText(result.error);
        ShowSummary(text);
        m_frame.GetPrompter().message(text);
        return;
    }
    ShowSummary(cf::CsvApplySummaryText(result));
}

void ToolsMenu::ExportCsv() {
    if (!m_frame.Doc().IsOpen()) return;
    const std::string path =
        ChooseFile(false, kCsvFilter, WithExtension(m_frame.CurrentPath(), ".csv"));
    if (path.empty()) return;
    BusyCursor busy(m_frame);
    const std::string csv = cf::ExportCsv(m_frame.Database());
    // The CSV text is built in full first, then written atomically; a failure is reported together
    // with the path.
    if (!cf::WriteFileAtomically(path, csv.data(), csv.size())) {
        m_frame.GetPrompter().message(std::string(cf::kMsgCannotWrite) + "\"" + path + "\"");
        return;
    }
    ShowSummary("Exported " + path);
}
