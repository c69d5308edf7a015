#include "CChanForgeView.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <algorithm>
#include <span>

#include "CNavigator.h"
#include "NavigatorModel.h"
#include "ProgramListDialogs.h"
#include "ProgramListTableModel.h"

namespace {

bool Contains(const cf::NavItem* item, const cf::NavNode* node) {
    if (item->node() == node) return true;
    for (int i = 0; i < item->childCount(); ++i)
        if (Contains(item->child(i), node)) return true;
    return false;
}

}  // namespace

CChanForgeView::CChanForgeView(cf::ChannelDatabase& db, cf::NavigatorModel& navigator,
                               const cf::Profile& profile, QWidget* parent)
    : QTableView(parent),
      m_navigator(navigator),
      m_list(std::make_unique<cf::ProgramListModel>(db, navigator, profile)),
      m_dialogs(std::make_unique<QtProgramListDialogs>()) {
    setObjectName(QStringLiteral("programList"));
    m_model = new ProgramListTableModel(*m_list, this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    verticalHeader()->hide();
    // Uniform rows: the view never measures 30,000 rows one by one.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    connect(m_model, &QAbstractItemModel::modelReset, this, &CChanForgeView::ApplyColumnWidths);
    ApplyColumnWidths();
}

CChanForgeView::~CChanForgeView() {
    // The table model observes the list model: it goes first.
    setModel(nullptr);
    delete m_model;
    m_model = nullptr;
}

void CChanForgeView::SetDialogs(std::unique_ptr<ProgramListDialogs> dialogs) {
    m_dialogs = dialogs ? std::move(dialogs) : std::make_unique<QtProgramListDialogs>();
}

// The list's own widths, widened where this platform's font would clip a heading.
void CChanForgeView::ApplyColumnWidths() {
    const auto& columns = m_list->Columns();
    for (size_t c = 0; c < columns.size(); ++c) {
        const int section = static_cast<int>(c);
        horizontalHeader()->resizeSection(
            section, std::max(columns[c].width, horizontalHeader()->sectionSizeHint(section)));
    }
}

// ---- rows ------------------------------------------------------------------------

void CChanForgeView::SetUpColumns(int kind) { m_list->SetUpColumns(kind); }

void CChanForgeView::FillProgramList(cf::NavNode* node) { m_list->FillProgramList(node); }

void CChanForgeView::SetFilter(int filter) {
    DropStaleNode();
    m_list->SetFilter(filter);
}

int CChanForgeView::Filter() const { return m_list->Filter(); }

void CChanForgeView::ClearList() { m_list->ClearList(); }

void CChanForgeView::ForgetNode(const cf::NavNode* node) {
    if (node && m_list->CurrentNode() == node) m_list->ClearList();
}

bool CChanForgeView::NodeInTree(const cf::NavNode* node) const {
    for (int i = 0; i < m_navigator.topLevelCount(); ++i)
        if (Contains(m_navigator.topLevel(i), node)) return true;
    return false;
}

// The rows name entries of a tree node's list; when that node has left the
// tree (its item was deleted) the rows go with it before anything uses them.
void CChanForgeView::DropStaleNode() {
    const cf::NavNode* node = m_list->CurrentNode();
    if (node && !NodeInTree(node)) m_list->ClearList();
}

void CChanForgeView::RefreshRow(int row) { m_model->RefreshRow(row); }

void CChanForgeView::SelectRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    QItemSelectionModel* selection = selectionModel();
    const int first = GetSelectedRow();
    if (first >= 0)
        selection->select(m_model->index(first, 0),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    const QModelIndex index = m_model->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

int CChanForgeView::GetSelectedRow() const {
    int first = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        if (first < 0 || range.top() < first) first = range.top();
    return first;
}

std::vector<int> CChanForgeView::SelectedRows() const {
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// ---- commands --------------------------------------------------------------------

void CChanForgeView::Apply(const cf::ListEdit& edit) {
    for (int row : edit.refreshed) RefreshRow(row);
    if (edit.select >= 0) SelectRow(edit.select);
    if (edit.modified && m_onModified) m_onModified();
}

void CChanForgeView::RunCommand(cf::ListCommand command) {
    DropStaleNode();
    const int selected = GetSelectedRow();
    switch (command) {
        case cf::ListCommand::EditChannel:
            EditChannel();
            break;
        case cf::ListCommand::MoveUp:
            Apply(m_list->MoveUp(selected));
            break;
        case cf::ListCommand::MoveDown:
            Apply(m_list->MoveDown(selected));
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
            Apply(m_list->DeleteChannels(SelectedRows()));
            break;
        case cf::ListCommand::EditGroup:
            EditGroup();
            break;
        case cf::ListCommand::RemoveItem:
            Apply(m_list->RemoveItem(SelectedRows()));
            break;
        case cf::ListCommand::RenameGroup:
            RenameGroup();
            break;
        case cf::ListCommand::None:
            break;
    }
}

void CChanForgeView::EditChannel() {
    const std::optional<cf::ProgramTarget> target = m_list->PrepareEditChannel(GetSelectedRow());
    if (!target) return;
    if (m_dialogs->ProgramInfo(this, ProgramDialogMode::Edit, *target, m_list->GroupLabels(),
                               m_list->Filter()))
        Apply(m_list->FinishEditChannel(*target));
}

void CChanForgeView::InsertChannel() {
    const std::optional<cf::ProgramTarget> target = m_list->PrepareInsertChannel(GetSelectedRow());
    if (!target) return;
    if (m_dialogs->ProgramInfo(this, ProgramDialogMode::Insert, *target, m_list->GroupLabels(),
                               m_list->Filter()))
        Apply(m_list->FinishInsertChannel(*target));
}

void CChanForgeView::MoveOrSwitchChannel(bool move) {
    const int selected = GetSelectedRow();
    if (selected < 0) return;
    const std::optional<int64_t> entered = m_dialogs->AskIndex(this);
    if (!entered) return;
    Apply(move ? m_list->MoveChannel(selected, *entered)
               : m_list->SwitchChannel(selected, *entered));
}

void CChanForgeView::EditGroup() {
    cf::NavNode* group = m_list->SelectedGroupNode();
    if (group && m_dialogs->EditGroup(this, *group)) Apply(m_list->FinishEditGroup(*group));
}

void CChanForgeView::RenameGroup() {
    const std::optional<std::string> name = m_list->GroupNameToRename();
    if (!name) return;
    const std::optional<std::string> entered = m_dialogs->RenameGroup(this, *name);
    if (entered && !entered->empty()) Apply(m_list->RenameGroup(*entered));
}

// ---- menus, keys, mouse ---------------------------------------------------------------

std::unique_ptr<QMenu> CChanForgeView::CreateContextMenu(bool onRow) {
    DropStaleNode();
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
        action->setData(entry.id);
        action->setEnabled(state.IsEnabled(entry.command));
        const cf::ListCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        if (entry.separatorAfter) menu->addSeparator();
    }
    return menu;
}

void CChanForgeView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint at = viewport()->mapFromGlobal(event->globalPos());
    const bool onRow =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(at).isValid() : GetSelectedRow() >= 0;
    std::unique_ptr<QMenu> menu = CreateContextMenu(onRow);
    if (menu) menu->exec(event->globalPos());
    event->accept();
}

void CChanForgeView::keyPressEvent(QKeyEvent* event) {
    QTableView::keyPressEvent(event);
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
    const std::optional<cf::NavKey> key = NavKeyOf(*event);
    if (!key) return;
    DropStaleNode();
    const cf::ListCommand command = m_list->CommandForKey(*key);
    if (command == cf::ListCommand::None) return;
    RunCommand(command);
    event->accept();
}

void CChanForgeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    const bool onRow = indexAt(event->position().toPoint()).isValid();
    if (m_list->DoubleClickEdits(GetSelectedRow(), onRow)) RunCommand(cf::ListCommand::EditChannel);
}
