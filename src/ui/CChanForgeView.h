#pragma once

#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "ProgramListModel.h"

class ProgramFilterModel;
class ProgramListDialogs;
class ProgramListTableModel;
class QMenu;
class QMimeData;

namespace cf {
class ChannelDatabase;
class EditStack;
class NavigatorModel;
class Profile;
class ProgramListCommands;
struct SortOrder;
}  // namespace cf

// The program list in the right pane: one row per program of the navigator's
// selected node under the TV/Radio filter, and the editing commands on them,
// reached through the context menus, the keys and a double click. The rows
// and the commands live in the Qt-free cf::ProgramListModel; this widget
// renders them and forwards the user's actions.
class CChanForgeView : public QTableView {
    Q_OBJECT

public:
    // The profile keeps the column widths the user gives each kind of node.
    CChanForgeView(cf::ChannelDatabase& db, cf::NavigatorModel& navigator, cf::Profile& profile,
                   QWidget* parent = nullptr);
    ~CChanForgeView() override;

    cf::ProgramListModel& List() { return *m_list; }
    ProgramListTableModel& TableModel() { return *m_model; }
    // The rows the view shows: all of the list's, or those the find text matches.
    ProgramFilterModel& FilterModel() { return *m_filter; }

    // The dialogs the commands open; the view takes ownership. Null restores
    // the editor's own dialogs.
    void SetDialogs(std::unique_ptr<ProgramListDialogs> dialogs);
    ProgramListDialogs& Dialogs() { return *m_dialogs; }
    // Called whenever a command changed the database.
    void SetModifiedHandler(std::function<void()> handler) { m_onModified = std::move(handler); }
    // The undo steps every command runs as; the main window's history. Null
    // restores the list's own history (a list without a window).
    void SetCommands(cf::ProgramListCommands* commands);
    cf::ProgramListCommands& Commands() { return *m_commands; }

    // Rebuilds the columns from the program layout; the list becomes empty.
    void SetUpColumns(int kind = 2);
    // Shows the programs of node (null: an empty list) under the filter.
    void FillProgramList(cf::NavNode* node);
    // Stores the filter (0 radio, 1 TV, 2 both) and refills from the current node.
    void SetFilter(int filter);
    int Filter() const;
    // Forgets every row and the current node (a file was closed).
    void ClearList();
    // Forgets the rows when they belong to node, which is about to be released.
    void ForgetNode(const cf::NavNode* node);

    // The field cells of row are read again from its program.
    void RefreshRow(int row);
    // Rows are the list's rows (the Index column's numbers less one), also
    // while the find text hides some of them.
    // The first selected row loses its selection; row becomes selected,
    // current and visible. Nothing for a row outside the list or hidden.
    void SelectRow(int row);
    // The first selected row, or -1.
    int GetSelectedRow() const;
    // Every selected row, ascending.
    std::vector<int> SelectedRows() const;
    // The current row (the keyboard's), or -1.
    int CurrentRow() const;
    // Exactly rows become selected (those shown), current the current row.
    void SelectRows(const std::vector<int>& rows, int current);

    // ---- find ----
    // Shows only the rows whose name contains text (empty: all rows).
    void SetFindText(const QString& text);
    // The first shown row becomes the only selected and the current row, and
    // the list takes the focus.
    void FocusFirstShownRow();
    // Selects the next row after the current one (the previous when !forward)
    // whose name contains text, wrapping around; false when none does.
    bool JumpToMatch(const QString& text, bool forward);

    // ---- drag and drop ----
    // The data a drag of rows carries: this list and the rows.
    static constexpr const char* kRowsMimeType = "application/x-chanforge-program-rows";
    QMimeData* RowsMimeData(const std::vector<int>& rows) const;
    // The data is a drag of rows that started in this list.
    bool DraggedFrom(const QMimeData& data) const;
    // The list rows a drag carries (empty for other data).
    static std::vector<int> DraggedRows(const QMimeData& data);
    // The shown row a drop at pos (viewport coordinates) goes before; the
    // shown row count below the last row.
    int DropTargetAt(const QPoint& pos) const;
    // Where the drop line is drawn while rows are dragged over the list; -1 when none.
    int DropIndicatorRow() const { return m_dropRow; }
    // The group labels the program dialog shows.
    const cf::GroupLabelTable& GroupLabels() const { return m_list->GroupLabels(); }

    // Ids of the context menu's block entries and of the entries beside them.
    static constexpr int kMoveToTopId = 33002;
    static constexpr int kMoveToBottomId = 33003;
    static constexpr int kAddToGroupId = 33004;
    static constexpr int kCopyNamesId = 33005;
    // Runs one list command as its menu entry or key does.
    void RunCommand(cf::ListCommand command);
    // Move to Top / Move to Bottom of the selected rows as one block.
    void MoveSelectionToEnd(bool top);
    // Sorts the selected rows among their places, or with fewer than two
    // selected every row of the node (after asking when that is over 100 rows).
    void Sort(const cf::SortOrder& order);
    // Every row of the listed favourite group leaves it, hidden rows included.
    void RemoveAllRowsFromGroup();
    // The rows of a drag join the favourite group of groupNode (a drop on the tree).
    void AddRowsToGroup(const std::vector<int>& rows, cf::NavNode* groupNode);
    // The context menu for a click on a row (onRow) or beside the rows, with
    // its enable rules applied; null when the selected tree node offers none.
    // Each action carries its command id in data() and runs the command.
    std::unique_ptr<QMenu> CreateContextMenu(bool onRow);
    // Copy Names: the selected rows' names, one a line, go to the clipboard.
    void CopyNames();

    // "12 programs (8 TV, 4 radio), 3 selected" for the status bar.
    QString StatusText() const;
    // The whole text of the cell at pos (viewport coordinates) when the
    // column is too narrow to show it; empty otherwise.
    QString CutOffTextAt(const QPoint& pos) const;

Q_SIGNALS:
    // Escape in the list: the find bar closes.
    void escapePressed();
    // The rows, their kinds or the selection changed: the status bar's count.
    void statusChanged(const QString& text);
    // A passing remark for the status bar (what Enter did with several rows).
    void noteShown(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void ApplyColumnWidths();
    void OnRowsFilled(bool newColumns);
    void FitColumnsToContent();
    void StoreColumnWidths();
    void UpdateStatus(bool recount);
    void AddGroupMenu(QMenu& menu);
    bool AcceptsDrag(const QDropEvent& event) const;
    int ListRowBefore(int shownRow) const;
    void DropRowsBefore(const std::vector<int>& rows, int beforeRow);
    void AddBlockEntries(QMenu& menu, bool onRow);
    void Apply(const cf::ListEdit& edit);
    void DropStaleNode();
    bool NodeInTree(const cf::NavNode* node) const;
    void EditChannel();
    void InsertChannel();
    void MoveOrSwitchChannel(bool move);
    void EditGroup();
    void RenameGroup();

    cf::NavigatorModel& m_navigator;
    cf::Profile& m_profile;
    std::unique_ptr<cf::ProgramListModel> m_list;
    ProgramListTableModel* m_model = nullptr;
    ProgramFilterModel* m_filter = nullptr;
    int m_dropRow = -1;
    std::unique_ptr<ProgramListDialogs> m_dialogs;
    std::function<void()> m_onModified;
    std::unique_ptr<cf::EditStack> m_ownStack;
    std::unique_ptr<cf::ProgramListCommands> m_ownCommands;
    cf::ProgramListCommands* m_commands = nullptr;
    // The node kind whose column widths are in force (-1: none yet); the kinds
    // whose columns were fitted to their content this session; set while the
    // list itself sets widths, so that only the user's are kept.
    int m_layoutKind = -1;
    std::vector<int> m_fittedKinds;
    bool m_settingWidths = false;
    cf::ListTypeCounts m_typeCounts;
    bool m_recountPending = false;
};
