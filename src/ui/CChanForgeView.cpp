/*
 * A QTableView over a cf::ProgramListModel, which is wrapped by ProgramListTableModel and then
 * ProgramFilterModel. The view shows only filtered rows, so every row number crossing into the
 * list passes through the filter's SourceRow or ShownRow. Keys, the context menu, double clicks
 * and drops become cf::ListCommand values or direct calls on m_commands. Each call's cf::ListEdit
 * goes through Apply() to refresh rows, reselect them and report a change. Most entry points first
 * call DropStaleNode, so rows never refer to a tree node that has been deleted. Column widths are
 * kept per node kind in the profile, and the status text is recounted after model changes.
 */
#include "CChanForgeView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDataStream>
#include <QHelpEvent>
#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <span>

#include "CNavigator.h"
#include "EditStack.h"
#include "ListColumnWidths.h"
#include "ListFeedback.h"
#include "Prompter.h"
#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramFilterModel.h"
#include "ProgramListDialogs.h"
#include "ProgramListCommands.h"
#include "ProgramListTableModel.h"
#include "RowMoves.h"
#include "SortMenu.h"

namespace {

// A sort of a whole node longer than this asks first.
constexpr size_t kSortQuestionRows = 100;

// Depth-first search of item and all its descendants for one whose node() is node.
bool Contains(const cf::NavItem* item, const cf::NavNode* node) {
    if (item->node() == node) return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (Contains(item->child(i), node)) return true;
    return false;
}

}  // namespace

// m_commands starts out pointing at the view's own command set, built over m_ownStack and *m_list;
// SetCommands can point it elsewhere.
CChanForgeView::CChanForgeView(cf::ChannelDatabase& db, cf::NavigatorModel& navigator,
                               cf::Profile& profile, QWidget* parent)
    : QTableView(parent),
      m_navigator(navigator),
      m_profile(profile),
      m_list(std::make_unique<cf::ProgramListModel>(db, navigator, profile)),
      m_dialogs(std::make_unique<QtProgramListDialogs>()),
      m_ownStack(std::make_unique<cf::EditStack>(db)),
      m_ownCommands(std::make_unique<cf::ProgramListCommands>(*m_ownStack, *m_list)),
      m_commands(m_ownCommands.get()) {
    setObjectName(QStringLiteral("programList"));
    // The table model and the filter are Qt children of the view, yet the destructor deletes them
    // explicitly, in a set order.
    m_model = new ProgramListTableModel(*m_list, this);
    m_filter = new ProgramFilterModel(*m_list, *m_model, this);
    setModel(m_filter);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The stored order is the list's order: a heading click sorts nothing.
    setSortingEnabled(false);
    horizontalHeader()->setSortIndicatorShown(false);
    // Rows are dragged as a block; the drop line is drawn here, before the row
    // under the pointer, rather than Qt's above/on/below indicator.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab moves the focus on to the next widget, not from cell to cell.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    // Uniform rows: the view never measures 30,000 rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font height plus 6 pixels, e.g. 20 for a 14-pixel font.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The selection stays as visible without the focus as with it.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // After the filter and the header have followed the list's change.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { OnRowsFilled(true); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { OnRowsFilled(false); });
    // A removal needs only a recount; widths stay as they are.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateStatus(true); });
    // A block command refreshes thousands of rows one by one: counted once after them.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        // The first dataChanged sets the flag and schedules one zero-delay recount; later signals
        // return here until UpdateStatus(true) runs and clears the flag.
        if (m_recountPending) return;
        m_recountPending = true;
        QTimer::singleShot(0, this, [this] { UpdateStatus(true); });
    });
    // A selection change only alters the selected count, so no recount is done.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateStatus(false); });
    // Every section resize reaches StoreColumnWidths, which ignores the ones the view makes itself
    // while m_settingWidths is set.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { StoreColumnWidths(); });
    // The kept widths apply only once m_layoutKind names a node kind; before that each column gets
    // the computed default.
    ApplyColumnWidths();
}

CChanForgeView::~CChanForgeView() {
    // The table model observes the list model: it goes first, after the filter over it.
    setModel(nullptr);
    delete m_filter;
    m_filter = nullptr;
    // Deleting here also removes each model from the view's children, so QObject cleanup does not
    // delete them again, and it happens while the member m_list still exists for the table model
    // that observes it.
    delete m_model;
    m_model = nullptr;
}

void CChanForgeView::SetDialogs(std::unique_ptr<ProgramListDialogs> dialogs) {
    // A null argument restores the default Qt dialogs, so m_dialogs is never null.
    m_dialogs = dialogs ? std::move(dialogs) : std::make_unique<QtProgramListDialogs>();
}

void CChanForgeView::SetCommands(cf::ProgramListCommands* commands) {
    // A null argument falls back to the view's own commands; a passed command set stays owned by
    // the caller and must outlive its use here.
    m_commands = commands ? commands : m_ownCommands.get();
}

// The widths kept for the shown node's kind; a column without one gets the
// list's own width, widened where this platform's font would clip a heading.
void CChanForgeView::ApplyColumnWidths() {
    // A negative m_layoutKind means no node is shown: no kept widths are loaded, and every column
    // gets the computed default.
    const cf::ColumnWidths kept =
        m_layoutKind >= 0 ? cf::LoadColumnWidths(m_profile, static_cast<uint32_t>(m_layoutKind))
                          : cf::ColumnWidths{};
    const auto& columns = m_list->Columns();
    // While this flag is set, the sectionResized handler does not store these programmatic widths
    // as the user's.
    m_settingWidths = true;
    for (size_t c = 0; c < columns.size(); ++c) {
        const int section = static_cast<int>(c);
        const auto found = kept.find(columns[c].heading);
        horizontalHeader()->resizeSection(
            section, found != kept.end() ? found->second
                                         : std::max(columns[c].width,
                                                    horizontalHeader()->sectionSizeHint(section)));
    }
    m_settingWidths = false;
}

// A list of another kind of node (or with other columns) takes that kind's
// widths; the first fill of a kind with rows and no kept widths fits the
// columns to their content.
void CChanForgeView::OnRowsFilled(bool newColumns) {
    const cf::NavNode* node = m_list->CurrentNode();
    // With no current node the kind is -1, which ApplyColumnWidths treats as having no kept
    // widths.
    const int kind = node ? static_cast<int>(node->kind) : -1;
    if (newColumns || kind != m_layoutKind) {
        m_layoutKind = kind;
        ApplyColumnWidths();
    }
    // m_fittedKinds records the kinds already fitted by this view, so each kind is fitted at most
    // once, on its first fill with rows.
    const bool fitted =
        std::find(m_fittedKinds.begin(), m_fittedKinds.end(), kind) != m_fittedKinds.end();
    if (kind >= 0 && !fitted && m_list->RowCount() > 0) {
        m_fittedKinds.push_back(kind);
        // The kind is marked as fitted whether or not it is fitted now; fitting happens only when
        // the profile holds no widths for that kind.
        if (!m_profile.contains(cf::kColumnWidthSection,
                                cf::ColumnWidthEntry(static_cast<uint32_t>(kind))))
            FitColumnsToContent();
    }
    UpdateStatus(true);
}

// Measured on the rows Qt samples (the header's resize precision), so a list
// of thousands of rows fits at once.
void CChanForgeView::FitColumnsToContent() {
    m_settingWidths = true;
    // cf::FittedColumnWidth combines the content hint with the heading's hint; the flag keeps
    // these resizes from being stored as the user's.
    for (int c = 0; c < m_list->ColumnCount(); ++c)
        horizontalHeader()->resizeSection(
            c, cf::FittedColumnWidth(sizeHintForColumn(c), horizontalHeader()->sectionSizeHint(c)));
    m_settingWidths = false;
}

// Only the user's widths are kept, for the kind of node shown.
void CChanForgeView::StoreColumnWidths() {
    if (m_settingWidths || m_layoutKind < 0) return;
    cf::ColumnWidths widths;
    // Every column's width is stored together, keyed by heading, so ApplyColumnWidths later
    // matches widths by heading rather than by position.
    const auto& columns = m_list->Columns();
    for (size_t c = 0; c < columns.size(); ++c)
        widths[columns[c].heading] = horizontalHeader()->sectionSize(static_cast<int>(c));
    cf::StoreColumnWidths(m_profile, static_cast<uint32_t>(m_layoutKind), widths);
}

// ---- status --------------------------------------------------------------------

QString CChanForgeView::StatusText() const {
    // The row count comes from the whole list, the type counts from the cached m_typeCounts, and
    // the selected count from SelectedRows, which sees only rows the filter shows.
    return QString::fromStdString(cf::ListStatusText(m_list->RowCount(), m_typeCounts,
                                                     static_cast<int>(SelectedRows().size())));
}

void CChanForgeView::UpdateStatus(bool recount) {
    if (recount) {
        // With recount false, the cached counts are reused, so a selection change costs no pass
        // over the list.
        m_typeCounts = m_list->TypeCounts();
        m_recountPending = false;
    }
    Q_EMIT statusChanged(StatusText());
}

QString CChanForgeView::CutOffTextAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) return {};
    const QString text = index.data(Qt::DisplayRole).toString();
    // The cell's text margins, as the style draws them, on both sides.
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    // Text that fits returns an empty string; only text clipped by its column is returned.
    if (fontMetrics().horizontalAdvance(text) + margin <= columnWidth(index.column())) return {};
    return text;
}

bool CChanForgeView::viewportEvent(QEvent* event) {
    // Only tooltip events are handled here; every other event goes to the table.
    if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = CutOffTextAt(help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, viewport(), visualRect(indexAt(help->pos())));
    // Returns true for every tooltip event, so the base class never shows a tip of its own.
    return true;
}

// ---- rows ------------------------------------------------------------------------

void CChanForgeView::SetUpColumns(int kind) { m_list->SetUpColumns(kind); }

void CChanForgeView::FillProgramList(cf::NavNode* node) { m_list->FillProgramList(node); }

void CChanForgeView::SetFilter(int filter) {
    // Checked first so the list never filters rows belonging to a node that has left the tree.
    DropStaleNode();
    m_list->SetFilter(filter);
}

int CChanForgeView::Filter() const { return m_list->Filter(); }

void CChanForgeView::ClearList() { m_list->ClearList(); }

void CChanForgeView::ForgetNode(const cf::NavNode* node) {
    // The list is cleared only when the forgotten node is the one shown; null and any other node
    // are ignored.
    if (node && m_list->CurrentNode() == node) m_list->ClearList();
}

bool CChanForgeView::NodeInTree(const cf::NavNode* node) const {
    // A full walk of the tree on every call.
    for (int i = 0; i < m_navigator.topLevelCount(); ++i)
        if (Contains(m_navigator.topLevel(i), node)) return true;
    return false;
}

// The rows name entries of a tree node's list; when that node has left the
// tree (its item was deleted) the rows go with it before anything uses them.
void CChanForgeView::DropStaleNode() {
    const cf::NavNode* node = m_list->CurrentNode();
    // Called at the start of most actions, so every command works on live rows.
    if (node && !NodeInTree(node)) m_list->ClearList();
}

void CChanForgeView::RefreshRow(int row) { m_model->RefreshRow(row); }

void CChanForgeView::SelectRow(int row) {
    // row is a list row; ShownRow gives -1 when the filter hides it, and then nothing changes.
    const int shown = m_filter->ShownRow(row);
    if (shown < 0) return;
    QItemSelectionModel* selection = selectionModel();
    // Only the lowest selected row is deselected; with nothing selected, first is negative and
    // nothing is deselected.
    const int first = m_filter->ShownRow(GetSelectedRow());
    if (first >= 0)
        selection->select(m_filter->index(first, 0),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const QModelIndex index = m_filter->index(shown, 0);
    // setCurrentIndex with Select makes the row current and selected in one step.
    selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

int CChanForgeView::GetSelectedRow() const {
    const std::vector<int> rows = SelectedRows();
    // SelectedRows is sorted, so this is the lowest selected list row, or -1 when nothing is
    // selected.
    return rows.empty() ? -1 : rows.front();
}

std::vector<int> CChanForgeView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(m_filter->SourceRow(r));
    // Rows the filter cannot map (-1) are dropped. Sort and unique then remove duplicates from
    // overlapping ranges: ranges 2–4 and 3–5 give 2,3,4,3,4,5, which becomes 2,3,4,5.
    std::erase(rows, -1);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int CChanForgeView::CurrentRow() const { return m_filter->SourceRow(currentIndex().row()); }

// One range per run of adjacent shown rows: a selection of thousands of
// single-row ranges makes every later selection change slow.
void CChanForgeView::SelectRows(const std::vector<int>& rows, int current) {
    std::vector<int> shown;
    shown.reserve(rows.size());
    for (int row : rows)
        if (const int r = m_filter->ShownRow(row); r >= 0) shown.push_back(r);
    std::sort(shown.begin(), shown.end());
    QItemSelection selection;
    for (size_t i = 0; i < shown.size();) {
        size_t end = i + 1;
        while (end < shown.size() && shown[end] <= shown[end - 1] + 1) ++end;
        selection.select(m_filter->index(shown[i], 0), m_filter->index(shown[end - 1], 0));
        i = end;
    }
    // ClearAndSelect replaces the whole selection with these ranges.
    selectionModel()->select(selection,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QModelIndex currentIndex = m_filter->index(m_filter->ShownRow(current), 0);
    // When current is not shown, the index is invalid, and the current row and the scroll position
    // stay as they were.
    if (!currentIndex.isValid()) return;
    // NoUpdate moves the current row without touching the selection just made.
    selectionModel()->setCurrentIndex(currentIndex, QItemSelectionModel::NoUpdate);
    scrollTo(currentIndex);
}

// ---- find ------------------------------------------------------------------------

// The selected rows that stay shown stay selected, so that a program found by
// filtering is still selected, and in sight, when the bar closes.
void CChanForgeView::SetFindText(const QString& text) {
    // Captured as list rows before the filter changes, because shown row numbers shift with the
    // find text.
    const std::vector<int> selected = SelectedRows();
    const int current = CurrentRow();
    m_filter->SetFindText(text);
    SelectRows(selected, current);
}

void CChanForgeView::FocusFirstShownRow() {
    // The focus moves to the list even when the filter shows no rows.
    setFocus(Qt::OtherFocusReason);
    if (m_filter->rowCount() == 0) return;
    const QModelIndex first = m_filter->index(0, 0);
    selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(first);
}

bool CChanForgeView::JumpToMatch(const QString& text, bool forward) {
    const int current = m_filter->SourceRow(currentIndex().row());
    // With no current row, a forward search starts before the first row and a backward one after
    // the last.
    const int from = current >= 0 ? current : (forward ? -1 : m_list->RowCount());
    const int row = m_filter->NextMatch(text, from, forward);
    const int shown = m_filter->ShownRow(row);
    // No match, or a match the filter hides, returns false and leaves the selection alone.
    if (shown < 0) return false;
    const QModelIndex index = m_filter->index(shown, 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    return true;
}

// ---- commands --------------------------------------------------------------------

void CChanForgeView::Apply(const cf::ListEdit& edit) {
    // Rows are refreshed first, then the selection is set: a selectRows list takes precedence, and
    // the single select row is used only when it is 0 or more.
    for (int row : edit.refreshed) RefreshRow(row);
    if (!edit.selectRows.empty())
        SelectRows(edit.selectRows, edit.select);
    else if (edit.select >= 0)
        SelectRow(edit.select);
    // m_onModified is called only when it is set and the edit reports a change.
    if (edit.modified && m_onModified) m_onModified();
}

void CChanForgeView::RunCommand(cf::ListCommand command) {
    // Every command starts from live rows; if the shown node was deleted, the list is cleared and
    // SelectedRows below comes back empty.
    DropStaleNode();
    switch (command) {
        case cf::ListCommand::EditChannel:
            EditChannel();
            break;
        case cf::ListCommand::MoveUp:
            // Commands receive list rows, sorted and free of duplicates.
            Apply(m_commands->MoveUp(SelectedRows()));
            break;
        case cf::ListCommand::MoveDown:
            Apply(m_commands->MoveDown(SelectedRows()));
            break;
        case cf::ListCommand::MoveChannel:
            MoveOrSwitchChannel(true);
            break;
        case cf::ListCommand::SwitchChannel:
            MoveOrSwitchChannel(false);
            break;
        case cf::ListCommand::InsertChannel:
            InsertChannel();
            break;
        case cf::ListCommand::DeleteChannel:
            Apply(m_commands->Delete(SelectedRows()));
            break;
        case cf::ListCommand::EditGroup:
            EditGroup();
            break;
        case cf::ListCommand::RemoveItem:
            Apply(m_commands->RemoveItem(SelectedRows()));
            break;
        case cf::ListCommand::RenameGroup:
            RenameGroup();
            break;
        case cf::ListCommand::None:
            break;
    }
}

void CChanForgeView::EditChannel() {
    // With no channel to edit at the first selected row, nothing is returned and no dialog opens.
    const std::optional<cf::ProgramTarget> target = m_list->PrepareEditChannel(GetSelectedRow());
    if (!target) return;
    // The dialog is passed as a callback, so m_commands decides whether and when it opens;
    // capturing target by reference holds because the call ends before this method returns.
    Apply(m_commands->EditChannel(*target, [&] {
        return m_dialogs->ProgramInfo(this, ProgramDialogMode::Edit, *target,
                                      m_list->GroupLabels(), m_list->Filter());
    }));
}

void CChanForgeView::InsertChannel() {
    const std::optional<cf::ProgramTarget> target = m_list->PrepareInsertChannel(GetSelectedRow());
    if (!target) return;
    // As in EditChannel, the insert dialog opens only if m_commands calls the callback.
    Apply(m_commands->InsertChannel(*target, [&] {
        return m_dialogs->ProgramInfo(this, ProgramDialogMode::Insert, *target,
                                      m_list->GroupLabels(), m_list->Filter());
    }));
}

// With several rows selected Move Channel puts them, as a block, at the entered row.
void CChanForgeView::MoveOrSwitchChannel(bool move) {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // A cancelled prompt returns nothing, and no command runs.
    const std::optional<int64_t> entered = m_dialogs->AskIndex(this);
    if (!entered) return;
    // A switch uses only the first selected row; a move takes the whole selection.
    Apply(move ? m_commands->MoveChannel(rows, *entered)
               : m_commands->SwitchChannel(rows.front(), *entered));
}

void CChanForgeView::EditGroup() {
    cf::NavNode* group = m_list->SelectedGroupNode();
    if (!group) return;
    // The group dialog is likewise opened only from within the command.
    Apply(m_commands->EditGroup(*group, [&] { return m_dialogs->EditGroup(this, *group); }));
}

void CChanForgeView::RenameGroup() {
    const std::optional<std::string> name = m_list->GroupNameToRename();
    if (!name) return;
    const std::optional<std::string> entered = m_dialogs->RenameGroup(this, *name);
    // A cancelled or empty name leaves the group unchanged.
    if (entered && !entered->empty()) Apply(m_commands->RenameGroup(*entered));
}

void CChanForgeView::MoveSelectionToEnd(bool top) {
    DropStaleNode();
    const std::vector<int> rows = SelectedRows();
    Apply(top ? m_commands->MoveToTop(rows) : m_commands->MoveToBottom(rows));
}

void CChanForgeView::Sort(const cf::SortOrder& order) {
    DropStaleNode();
    const std::vector<int> selected = SelectedRows();
    // RowsToSort picks the rows from the list and the selection; fewer than two means there is
    // nothing to reorder.
    const std::vector<int> rows = cf::RowsToSort(*m_list, selected);
    if (rows.size() < 2) return;
    // Sorting a whole node rewrites the stored order of all its programs:
    // asked once, for a long list.
    if (selected.size() < 2 && rows.size() > kSortQuestionRows) {
        const std::string question = "Sort all " + std::to_string(rows.size()) +
                                     " programs of this list (" + cf::SortName(order) +
                                     ")? Their stored order changes.";
        // Any answer other than Yes cancels the sort.
        if (m_list->Database().prompter().ask(question, cf::Buttons::YesNo) != cf::Answer::Yes)
            return;
    }
    Apply(m_commands->Sort(selected, order));
}

void CChanForgeView::RemoveAllRowsFromGroup() {
    DropStaleNode();
    // Every list row, shown or hidden: a list of 3 rows gives {0, 1, 2}.
    std::vector<int> rows(static_cast<size_t>(m_list->RowCount()));
    for (size_t r = 0; r < rows.size(); ++r) rows[r] = static_cast<int>(r);
    if (!rows.empty()) Apply(m_commands->RemoveItem(rows));
}

void CChanForgeView::AddRowsToGroup(const std::vector<int>& rows, cf::NavNode* groupNode) {
    DropStaleNode();
    // Only a favourite group accepts rows; a null node, or a node of any other kind, is ignored.
    if (groupNode && groupNode->kind == cf::kNavFavoriteGroup)
        Apply(m_commands->AddToGroup(rows, *groupNode));
}

// ---- menus, keys, mouse ---------------------------------------------------------------

std::unique_ptr<QMenu> CChanForgeView::CreateContextMenu(bool onRow) {
    DropStaleNode();
    // The list decides which menu applies; a kind other than Channel or Group gives no menu, and
    // contextMenuEvent then shows nothing.
    const cf::ListMenuState state = m_list->ContextMenuState(GetSelectedRow(), onRow);
    std::span<const cf::ListMenuEntry> entries;
    if (state.menu == cf::ListMenuKind::Channel)
        entries = cf::kChannelMenu;
    else if (state.menu == cf::ListMenuKind::Group)
        entries = cf::kGroupMenu;
    else
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const cf::ListMenuEntry& entry : entries) {
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        // The entry's id is stored in the action's data, so the action can be found by id.
        action->setData(entry.id);
        action->setEnabled(state.IsEnabled(entry.command));
        const cf::ListCommand command = entry.command;
        // command is captured by value, so each action runs its own command.
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        if (entry.separatorAfter) menu->addSeparator();
        // Move to Top and Move to Bottom follow Move Down's entry, after its separator if it has
        // one.
        if (command == cf::ListCommand::MoveDown) AddBlockEntries(*menu, onRow);
    }
    menu->addSeparator();
    if (state.menu == cf::ListMenuKind::Channel) {
        AddGroupMenu(*menu);
        // The sort submenu is disabled when the list has one row or none.
        SortMenu::Add(*menu, [this](const cf::SortOrder& order) { Sort(order); })
            ->setEnabled(m_list->RowCount() > 1);
    }
    QAction* copy = menu->addAction(QStringLiteral("Copy Names\tCtrl+C"));
    copy->setData(kCopyNamesId);
    // Copy Names needs a menu opened on a row while a row is selected.
    copy->setEnabled(onRow && GetSelectedRow() >= 0);
    connect(copy, &QAction::triggered, this, &CChanForgeView::CopyNames);
    return menu;
}

// "Add to Group" with one entry per favourite group of the tree.
void CChanForgeView::AddGroupMenu(QMenu& menu) {
    QMenu* groups = menu.addMenu(QStringLiteral("Add to Group"));
    groups->menuAction()->setData(kAddToGroupId);
    const cf::NavItem* root = m_navigator.FavoriteRootItem();
    const bool rows = GetSelectedRow() >= 0;
    // Disabled with no selection, no favourite root or no groups; with no root the submenu also
    // stays empty.
    groups->setEnabled(rows && root && root->childCount() > 0);
    if (!root) return;
    for (int g = 0; g < root->childCount(); ++g) {
        cf::NavItem* item = root->child(g);
        QAction* action = groups->addAction(QString::fromStdString(item->text()));
        // The data is the group's 1-based position under the favourite root.
        action->setData(g + 1);
        connect(action, &QAction::triggered, this,
                [this, item] { AddRowsToGroup(SelectedRows(), item->node()); });
    }
}

void CChanForgeView::CopyNames() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    // cf::RowNamesText builds the clipboard text from the selected list rows.
    QApplication::clipboard()->setText(QString::fromStdString(cf::RowNamesText(*m_list, rows)));
}

// Move to Top and Move to Bottom, below Move Down; their keys work in the list.
void CChanForgeView::AddBlockEntries(QMenu& menu, bool onRow) {
    // Both entries need a menu opened on a row while a row is selected.
    const bool enabled = onRow && GetSelectedRow() >= 0;
    QAction* top = menu.addAction(QStringLiteral("Move to Top\tAlt+Home"));
    top->setData(kMoveToTopId);
    top->setEnabled(enabled);
    connect(top, &QAction::triggered, this, [this] { MoveSelectionToEnd(true); });
    QAction* bottom = menu.addAction(QStringLiteral("Move to Bottom\tAlt+End"));
    bottom->setData(kMoveToBottomId);
    bottom->setEnabled(enabled);
    connect(bottom, &QAction::triggered, this, [this] { MoveSelectionToEnd(false); });
}

void CChanForgeView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = viewport()->mapFromGlobal(event->globalPos());
    // A mouse menu counts as on a row when the pointer is over a cell; any other menu counts as on
    // a row when some row is selected.
    const bool onRow =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(at).isValid() : GetSelectedRow() >= 0;
    std::unique_ptr<QMenu> menu = CreateContextMenu(onRow);
    if (menu) menu->exec(event->globalPos());
    // Accepted even when no menu was shown, so the event goes no further.
    event->accept();
}

void CChanForgeView::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out, so keypad keys match the main ones.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // The table's own Escape handling is skipped; the signal lets the owner react instead.
        Q_EMIT escapePressed();
        event->accept();
        return;
    }
    // Ctrl+Up and Ctrl+Down move the selection as "-" and "+" do; Alt+Home and
    // Alt+End move it to the top and the bottom. Ctrl+Home and Ctrl+End go to
    // the first and the last row, as in every list.
    if (mods == Qt::ControlModifier || mods == Qt::AltModifier) {
        const bool ctrl = mods == Qt::ControlModifier;
        switch (event->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
                // Alt+Up and Alt+Down go to the table's own handling.
                if (!ctrl) return QTableView::keyPressEvent(event);
                RunCommand(event->key() == Qt::Key_Up ? cf::ListCommand::MoveUp
                                                      : cf::ListCommand::MoveDown);
                break;
            case Qt::Key_C:
                if (!ctrl) return QTableView::keyPressEvent(event);
                CopyNames();
                break;
            case Qt::Key_Home:
            case Qt::Key_End:
                if (ctrl) return QTableView::keyPressEvent(event);  // see selectionCommand
                MoveSelectionToEnd(event->key() == Qt::Key_Home);
                break;
            default:
                QTableView::keyPressEvent(event);
                return;
        }
        event->accept();
        return;
    }
    // Plain keys reach the table first, which moves the cursor, and may then also run a command.
    QTableView::keyPressEvent(event);
    // Any combination that includes Ctrl or Alt, e.g. Ctrl+Shift+Up, is left to the table alone.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
    const std::optional<cf::NavKey> key = NavKeyOf(*event);
    if (!key) return;
    DropStaleNode();
    // The list maps the key to a command for the shown node; None means the key only navigated.
    const cf::ListCommand command = m_list->CommandForKey(*key);
    if (command == cf::ListCommand::None) return;
    // When the key would edit while several rows are selected, a note is shown first; the edit
    // then uses only the first selected row, through GetSelectedRow.
    if (const size_t selected = SelectedRows().size();
        command == cf::ListCommand::EditChannel && selected > 1)
        Q_EMIT noteShown(
            QString::fromStdString(cf::EnterEditsFirstNote(static_cast<int>(selected))));
    RunCommand(command);
    event->accept();
}

// Ctrl+Home and Ctrl+End select the first and the last row, as a plain move
// does (Qt only moves the current row for them), so that Shift extends from there.
QItemSelectionModel::SelectionFlags CChanForgeView::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
    // event can be null when the selection changes without an event.
    if (event && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // Only Ctrl exactly: with Ctrl+Shift+Home, Qt's own extending behaviour stays.
        if (mods == Qt::ControlModifier &&
            (key->key() == Qt::Key_Home || key->key() == Qt::Key_End))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

void CChanForgeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base class runs first, so the clicked row is selected before GetSelectedRow reads it.
    QTableView::mouseDoubleClickEvent(event);
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    // The list decides, from the selected row and whether the click landed on a cell, whether a
    // double click edits.
    if (m_list->DoubleClickEdits(GetSelectedRow(), onRow)) RunCommand(cf::ListCommand::EditChannel);
}

// ---- drag and drop -----------------------------------------------------------------

namespace {

// What a drag of rows carries: the list it started in and the rows.
struct DraggedBlock {
    // The address of the view that started the drag, used only for comparison.
    quintptr origin = 0;
    QList<int> rows;
};

DraggedBlock ReadBlock(const QMimeData& data) {
    DraggedBlock block;
    QByteArray bytes = data.data(QString::fromLatin1(CChanForgeView::kRowsMimeType));
    QDataStream in(&bytes, QIODevice::ReadOnly);
    in >> block.origin >> block.rows;
    // Missing or damaged data gives an empty block with origin 0, which matches no view's address,
    // so the drop is refused.
    if (in.status() != QDataStream::Ok) return {};
    return block;
}

}  // namespace

QMimeData* CChanForgeView::RowsMimeData(const std::vector<int>& rows) const {
    DraggedBlock block;
    block.origin = reinterpret_cast<quintptr>(this);
    // Rows outside 0 to RowCount() - 1 are left out of the drag.
    for (int row : rows)
        if (row >= 0 && row < m_list->RowCount()) block.rows << row;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << block.origin << block.rows;
    // Ownership passes to the QDrag through setMimeData in startDrag.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kRowsMimeType), bytes);
    return data;
}

bool CChanForgeView::DraggedFrom(const QMimeData& data) const {
    // A drag started by any other view carries that view's address and is refused.
    return data.hasFormat(QString::fromLatin1(kRowsMimeType)) &&
           ReadBlock(data).origin == reinterpret_cast<quintptr>(this);
}

std::vector<int> CChanForgeView::DraggedRows(const QMimeData& data) {
    const DraggedBlock block = ReadBlock(data);
    return {block.rows.begin(), block.rows.end()};
}

// The drag carries row numbers, not the cells' texts: a block of thousands of
// rows starts at once.
void CChanForgeView::startDrag(Qt::DropActions) {
    // The dragged rows are the selected list rows, sorted and without duplicates.
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(RowsMimeData(rows));
    // Move is the default action, with copy also offered; dropEvent reports a copy once it has
    // moved the rows itself.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

// Rows come only from this list: other data (files) goes on to the window.
bool CChanForgeView::AcceptsDrag(const QDropEvent& event) const {
    return DraggedFrom(*event.mimeData());
}

int CChanForgeView::DropTargetAt(const QPoint& pos) const {
    // rowAt gives -1 below the last row, which becomes rowCount(): with 10 shown rows, a drop
    // under them targets 10.
    const int shown = rowAt(pos.y());
    return shown < 0 ? m_filter->rowCount() : shown;
}

// The list row a block dropped before shown row goes before: the row after the
// last shown one when it goes below them all.
int CChanForgeView::ListRowBefore(int shownRow) const {
    // A shown row maps straight to its list row.
    if (shownRow < m_filter->rowCount()) return m_filter->SourceRow(shownRow);
    const int last = m_filter->SourceRow(m_filter->rowCount() - 1);
    // Below all shown rows the block goes after the last shown row's list row: if that row is list
    // row 41, the target is 42. With no shown rows, it goes after the whole list.
    return last < 0 ? m_list->RowCount() : last + 1;
}

void CChanForgeView::dragEnterEvent(QDragEnterEvent* event) {
    if (!AcceptsDrag(*event)) {
        event->ignore();
        return;
    }
    // A move is set as the action, so the cursor shows a move over the list.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void CChanForgeView::dragMoveEvent(QDragMoveEvent* event) {
    if (!AcceptsDrag(*event)) {
        event->ignore();
        return;
    }
    // Any drag other than one from this view was already refused above.
    QTableView::dragMoveEvent(event);  // scrolls near the edges
    // m_dropRow is the shown row the line is drawn above; paintEvent reads it.
    m_dropRow = DropTargetAt(event->position().toPoint());
    event->setDropAction(Qt::MoveAction);
    event->accept();
    viewport()->update();
}

void CChanForgeView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTableView::dragLeaveEvent(event);
    // Clearing m_dropRow removes the line at the next paint.
    m_dropRow = -1;
    viewport()->update();
}

void CChanForgeView::dropEvent(QDropEvent* event) {
    // Cleared before the check, so the line goes away even when the drop is refused.
    m_dropRow = -1;
    viewport()->update();
    if (!AcceptsDrag(*event)) {
        event->ignore();
        return;
    }
    // Pointer position to shown row, then to the list row the block goes before.
    const int before = ListRowBefore(DropTargetAt(event->position().toPoint()));
    DropRowsBefore(DraggedRows(*event->mimeData()), before);
    // The rows were moved here, not handed over: the drag must not delete them.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void CChanForgeView::DropRowsBefore(const std::vector<int>& rows, int beforeRow) {
    // The node is checked again, since the drop can arrive after the tree changed.
    DropStaleNode();
    Apply(m_commands->Drop(rows, beforeRow));
}

void CChanForgeView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // No line is drawn outside a drag or when the filter shows no rows.
    if (m_dropRow < 0 || m_filter->rowCount() == 0) return;
    const int last = m_filter->rowCount() - 1;
    // A target past the last row draws at that row's bottom edge: rows 20 pixels high with the
    // last at y 180 put the line at y 200.
    const int y = m_dropRow <= last ? rowViewportPosition(m_dropRow)
                                    : rowViewportPosition(last) + rowHeight(last);
    QPainter painter(viewport());
    // The line is 2 pixels wide in the active highlight colour, so it looks the same with or
    // without focus.
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.drawLine(0, y, viewport()->width(), y);
}
