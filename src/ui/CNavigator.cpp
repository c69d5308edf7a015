/*
 * Mirrors a cf::NavigatorModel in a two-column QTreeWidget and turns user input on it into model
 * commands. The model calls the observer methods (ItemInserted, ItemRemoving, ItemTextChanged,
 * TreeCleared), and two maps keep each model item paired with its widget item. Selection flows the
 * other way: OnCurrentItemChanged passes it to the model and emits nodeSelected. Keys, context
 * menus and double clicks resolve to cf::NavCommand values that RunCommand runs through the edit
 * session's NavigatorCommands, and favourite groups have their own rename and empty commands. Rows
 * dragged from the program list can be dropped on a favourite group, which is outlined while
 * hovered and reported as rowsDroppedOnGroup.
 */
#include "CNavigator.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "CChanForgeView.h"
#include "CMainFrame.h"
#include "ChannelDatabase.h"
#include "EditSession.h"
#include "FavoriteGroupCounts.h"
#include "FrameDialogs.h"
#include "ListFeedback.h"
#include "NavigatorCommands.h"
#include "Prompter.h"

namespace {

// Room around an item's text that still counts as its label.
constexpr int kLabelMargin = 6;

// Sets a flag for its scope and restores the earlier value on exit, so nested guards leave the
// flag set until the outermost one ends. It marks tree changes made by this code rather than by
// the user, so OnCurrentItemChanged ignores them.
class FollowGuard {
public:
    explicit FollowGuard(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FollowGuard() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace

// Maps a Qt key to the navigator key the model understands; any other key yields nullopt, so
// keyPressEvent only passes it on to the tree.
std::optional<cf::NavKey> NavKeyOf(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return cf::NavKey::Enter;
        case Qt::Key_Insert:
            return cf::NavKey::Insert;
        case Qt::Key_Delete:
            return cf::NavKey::Delete;
        case Qt::Key_Minus:
            return cf::NavKey::Minus;
        case Qt::Key_Plus:
        case Qt::Key_Equal:  // the main keyboard's "+" shares its key with "="
            return cf::NavKey::Plus;
        default:
            return std::nullopt;
    }
}

// Registers itself as the model's observer only after the widget is configured, so the model's
// callbacks find a ready tree; the destructor unregisters it.
CNavigator::CNavigator(CMainFrame& frame, cf::NavigatorModel& model, QWidget* parent)
    : QTreeWidget(parent), m_frame(frame), m_model(model) {
    setObjectName(QStringLiteral("navigator"));
    // The name, and beside a favourite group the number of its programs.
    setColumnCount(2);
    // The header is hidden; column 0 stretches for the name and column 1 sizes itself to the
    // count.
    header()->hide();
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::Stretch);
    header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    // Rows dragged from the program list may be dropped on a favourite group.
    setAcceptDrops(true);
    setDropIndicatorShown(false);
    // No in-place editing: group renaming goes through RenameGroup.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { OnCurrentItemChanged(current); });
    m_model.SetObserver(this);
}

CNavigator::~CNavigator() { m_model.SetObserver(nullptr); }

cf::NavItem* CNavigator::SelectedNavItem() const { return m_model.SelectedItem(); }

cf::NavNode* CNavigator::SelectedNode() const {
    cf::NavItem* item = SelectedNavItem();
    return item ? item->node() : nullptr;
}

QTreeWidgetItem* CNavigator::WidgetItem(const cf::NavItem* item) const {
    const auto it = m_widgetItems.find(item);
    return it == m_widgetItems.end() ? nullptr : it->second;
}

cf::NavItem* CNavigator::NavItemOf(const QTreeWidgetItem* item) const {
    const auto it = m_navItems.find(item);
    return it == m_navItems.end() ? nullptr : it->second;
}

// An item with no widget item, null included, clears the current item and the selection. Otherwise
// setCurrentItem triggers OnCurrentItemChanged, which selects the item in the model.
void CNavigator::SelectNavItem(cf::NavItem* item) {
    QTreeWidgetItem* widgetItem = WidgetItem(item);
    if (!widgetItem) {
        setCurrentItem(nullptr);
        clearSelection();
        return;
    }
    setCurrentItem(widgetItem);
}

void CNavigator::ExpandToSatellites() {
    if (QTreeWidgetItem* all = WidgetItem(m_model.AllServicesItem())) all->setExpanded(true);
    if (QTreeWidgetItem* sats = WidgetItem(m_model.SatelliteRootItem())) sats->setExpanded(true);
}

// Shows the model's own selection in the widget; the guard keeps the resulting currentItemChanged
// from calling SelectItem again.
void CNavigator::ShowModelSelection() {
    FollowGuard guard(m_following);
    QTreeWidgetItem* item = WidgetItem(m_model.SelectedItem());
    setCurrentItem(item);
    if (item) scrollToItem(item);
}

// Skipped while the change comes from this code or the model reports its tree busy. Otherwise the
// model selects the item (null for an unmapped one), and the resulting node is emitted with the
// busy cursor shown around the listing.
void CNavigator::OnCurrentItemChanged(QTreeWidgetItem* current) {
    if (m_following || m_model.TreeBusy()) return;
    m_frame.BeginBusy();
    cf::NavNode* node = m_model.SelectItem(NavItemOf(current));
    Q_EMIT nodeSelected(node);
    m_frame.EndBusy();
}

void CNavigator::RefreshGroupCounts() {
    const cf::NavItem* root = m_model.FavoriteRootItem();
    if (!root) return;
    // Asks for as many counts as the root has children and indexes them by child position, so
    // group g's count goes in column 1 of the g-th child's row; children without a widget item are
    // skipped.
    const std::vector<int> counts = cf::FavoriteGroupCounts(m_model.database(), root->childCount());
    for (int g = 0; g < root->childCount(); ++g) {
        QTreeWidgetItem* item = WidgetItem(root->child(g));
        if (!item) continue;
        item->setText(1, QString::number(counts[static_cast<size_t>(g)]));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// ---- mirroring the model ----

void CNavigator::ItemInserted(cf::NavItem& item) {
    // Both maps are filled before the row is attached. The parent's widget item must already
    // exist, else the row becomes top-level, and the guard covers any currentItemChanged that
    // adding a row causes.
    auto* widgetItem = new QTreeWidgetItem(QStringList(QString::fromStdString(item.text())));
    m_widgetItems[&item] = widgetItem;
    m_navItems[widgetItem] = &item;
    FollowGuard guard(m_following);
    if (QTreeWidgetItem* parent = WidgetItem(item.parent()))
        parent->addChild(widgetItem);
    else
        addTopLevelItem(widgetItem);
}

// Program-list rows are dropped first, while the nodes are still valid. Then the widget item and
// its subtree are unmapped and deleted; deleting a QTreeWidgetItem deletes its children as well.
void CNavigator::ItemRemoving(cf::NavItem& item) {
    ForgetListedNodes(item);
    QTreeWidgetItem* widgetItem = WidgetItem(&item);
    if (!widgetItem) return;
    FollowGuard guard(m_following);
    Forget(widgetItem);
    delete widgetItem;
}

// Removes the item and its whole subtree from both maps, and clears the drop outline if it points
// into that subtree, so no map entry or m_dropItem is left dangling after delete.
void CNavigator::Forget(QTreeWidgetItem* item) {
    if (item == m_dropItem) m_dropItem = nullptr;
    for (int i = 0; i < item->childCount(); ++i) Forget(item->child(i));
    if (cf::NavItem* navItem = NavItemOf(item)) m_widgetItems.erase(navItem);
    m_navItems.erase(item);
}

void CNavigator::ItemTextChanged(cf::NavItem& item) {
    if (QTreeWidgetItem* widgetItem = WidgetItem(&item))
        widgetItem->setText(0, QString::fromStdString(item.text()));
}

// The list's rows name entries of a node's slot list: they must not outlive it.
void CNavigator::ForgetListedNodes(const cf::NavItem& item) {
    // Walks the whole subtree so that rows of any descendant node are forgotten too; without a
    // program list there is nothing to forget.
    CChanForgeView* list = m_frame.GetProgramList();
    if (!list) return;
    list->ForgetNode(item.node());
    for (int i = 0; i < item.childCount(); ++i) ForgetListedNodes(*item.child(i));
}

// The list is emptied before the maps and the widget, so its rows never outlive the nodes. The
// drop outline is reset because clear() deletes every item.
void CNavigator::TreeCleared() {
    if (CChanForgeView* list = m_frame.GetProgramList()) list->ClearList();
    FollowGuard guard(m_following);
    m_widgetItems.clear();
    m_navItems.clear();
    m_dropItem = nullptr;
    clear();
}

// ---- commands ----

std::unique_ptr<QMenu> CNavigator::CreateContextMenu(cf::NavItem* item) {
    // Favourite groups bypass the model's menu state and get CreateGroupMenu. A null item still
    // asks the model, which hides the menu by returning shown false.
    if (item && item->node() && item->node()->kind == cf::kNavFavoriteGroup)
        return CreateGroupMenu();
    const cf::NavMenuState state = m_model.ContextMenuState(item);
    if (!state.shown) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    // One action per entry of the fixed menu table, carrying the entry id in data(). Commands
    // outside the switch keep their default enabled state, and each action runs its command on the
    // selected item.
    for (const cf::NavMenuEntry& entry : cf::kNavMenu) {
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        const cf::NavCommand command = entry.command;
        switch (command) {
            case cf::NavCommand::Edit:
                action->setEnabled(state.edit);
                break;
            case cf::NavCommand::AddInformation:
                action->setEnabled(state.addInformation);
                break;
            case cf::NavCommand::DeleteInformation:
                action->setEnabled(state.deleteInformation);
                break;
            case cf::NavCommand::MoveUp:
                action->setEnabled(state.moveUp);
                break;
            case cf::NavCommand::MoveDown:
                action->setEnabled(state.moveDown);
                break;
            default:
                break;
        }
        connect(action, &QAction::triggered, this, [this, command] { RunCommand(command); });
        if (entry.separatorAfter) menu->addSeparator();
    }
    return menu;
}

// Acts on the model's selected item, not on the item under the pointer; contextMenuEvent selects
// that item first, so the two agree.
void CNavigator::RunCommand(cf::NavCommand command) {
    cf::NavItem* item = SelectedNavItem();
    if (!item || !item->node()) return;
    switch (command) {
        case cf::NavCommand::Edit:
            Edit(*item);
            break;
        case cf::NavCommand::AddInformation:
            AddInformation(*item);
            break;
        case cf::NavCommand::DeleteInformation: {
            const cf::NavEditResult result = Commands().DeleteInformation(*item);
            ApplyEditResult(result);
            if (result.done && !result.select) {
                // The deleted item may have been the one whose programs the list
                // shows: list whatever is selected now.
                OnCurrentItemChanged(currentItem());
            }
            break;
        }
        case cf::NavCommand::MoveUp:
            ApplyEditResult(Commands().MoveUp(*item));
            break;
        case cf::NavCommand::MoveDown:
            ApplyEditResult(Commands().MoveDown(*item));
            break;
        case cf::NavCommand::RenameGroup:
            RenameGroup();
            break;
        case cf::NavCommand::None:
            break;
    }
}

// The history marks the document modified: deleting or reordering satellites
// and TPs changes the database, so closing offers to save it.
void CNavigator::ApplyEditResult(const cf::NavEditResult& result) {
    // When the item to select is already current, setCurrentItem would emit no change, so the
    // listing is refreshed by hand; otherwise selecting it triggers OnCurrentItemChanged. A null
    // select changes nothing.
    if (result.select) {
        if (currentItem() == WidgetItem(result.select))
            OnCurrentItemChanged(currentItem());
        else
            SelectNavItem(result.select);
    }
}

// Only satellites and transponders are editable. The dialog is passed as a callback, with the new
// flag false and ordinal 0, so Commands().Edit decides whether to show it.
void CNavigator::Edit(cf::NavItem& item) {
    cf::NavNode* node = item.node();
    if (!node || (node->kind != cf::kNavSatellite && node->kind != cf::kNavTransponder)) return;
    const bool tp = node->kind == cf::kNavTransponder;
    Commands().Edit(item, [&] { return m_frame.Dialogs().NodeDialog(this, tp, false, *node, 0); });
}

void CNavigator::AddInformation(cf::NavItem& item) {
    // The model prepares the node to add and its ordinal; both are read before the request is
    // moved, so the callback does not depend on the moved-from request.
    std::optional<cf::NavAddRequest> request = m_model.PrepareAddInformation(item);
    if (!request) return;
    const bool tp = request->node->kind == cf::kNavTransponder;
    cf::NavNode& node = *request->node;
    const int ordinal = request->ordinal;
    // On Cancel the prepared node is released with the request.
    Commands().AddInformation(std::move(*request), [&] {
        return m_frame.Dialogs().NodeDialog(this, tp, true, node, ordinal);
    });
}

// Looked up on each call through the frame's edit session.
cf::NavigatorCommands& CNavigator::Commands() {
    return EditSession::Of(m_frame).NavigatorCommands();
}

void CNavigator::RenameGroup() { m_frame.RenameGroup(); }

// A favourite group's own commands.
std::unique_ptr<QMenu> CNavigator::CreateGroupMenu() {
    // Remove Programs is enabled only when the program list exists and has rows; because the list
    // shows the selected group, this means the group has programs.
    auto menu = std::make_unique<QMenu>(this);
    QAction* rename = menu->addAction(QStringLiteral("Rename…\tF2"));
    rename->setData(kRenameGroupId);
    connect(rename, &QAction::triggered, this, &CNavigator::RenameGroup);
    QAction* empty = menu->addAction(QStringLiteral("Remove Programs From Group"));
    empty->setData(kEmptyGroupId);
    CChanForgeView* list = m_frame.GetProgramList();
    empty->setEnabled(list && list->List().RowCount() > 0);
    connect(empty, &QAction::triggered, this, &CNavigator::RemoveProgramsFromGroup);
    return menu;
}

void CNavigator::RemoveProgramsFromGroup() {
    cf::NavItem* item = SelectedNavItem();
    CChanForgeView* list = m_frame.GetProgramList();
    // Rechecks the selection and the list, because the action runs after the menu was built.
    // Nothing is removed unless the user answers Yes to a question built from the group's name and
    // row count.
    if (!item || !item->node() || item->node()->kind != cf::kNavFavoriteGroup || !list) return;
    // The list shows the selected group: its rows are the group's programs.
    const int programs = list->List().RowCount();
    if (programs == 0) return;
    const std::string question = cf::RemoveFromGroupQuestion(item->text(), programs);
    if (m_model.database().prompter().ask(question, cf::Buttons::YesNo) != cf::Answer::Yes) return;
    list->RemoveAllRowsFromGroup();
}

// ---- input ----

void CNavigator::keyPressEvent(QKeyEvent* event) {
    // F2 without modifiers renames a selected favourite group and stops there. For other navigator
    // keys the model picks a command for the selected item, and the event still reaches
    // QTreeWidget afterwards, so its default handling also runs.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        const cf::NavItem* item = SelectedNavItem();
        if (item && item->node() && item->node()->kind == cf::kNavFavoriteGroup) {
            RenameGroup();
            event->accept();
            return;
        }
    }
    const std::optional<cf::NavKey> key = NavKeyOf(*event);
    if (key) {
        if (cf::NavItem* item = SelectedNavItem()) {
            const cf::NavCommand command = m_model.CommandForKey(item, *key);
            if (command != cf::NavCommand::None) RunCommand(command);
        }
    }
    QTreeWidget::keyPressEvent(event);
}

// A double click on a favourite group renames it; elsewhere it opens or closes.
void CNavigator::mouseDoubleClickEvent(QMouseEvent* event) {
    // The row under the pointer is made current before renaming, because RenameGroup acts on the
    // selected group.
    cf::NavItem* item = NavItemOf(itemAt(event->position().toPoint()));
    if (!item || !item->node() || item->node()->kind != cf::kNavFavoriteGroup) {
        QTreeWidget::mouseDoubleClickEvent(event);
        return;
    }
    SelectNavItem(item);
    RenameGroup();
    event->accept();
}

// A point counts as on the label when its x lies between the row's left edge and the text width
// plus kLabelMargin on each side. Example: text 80 px wide gives labelWidth 92, so x up to
// rect.left() + 92 hits. The height is not checked, since itemAt already chose the row.
bool CNavigator::OnItemLabel(QTreeWidgetItem* item, const QPoint& pos) const {
    const QRect rect = visualItemRect(item);
    const int labelWidth = fontMetrics().horizontalAdvance(item->text(0)) + 2 * kLabelMargin;
    return pos.x() >= rect.left() && pos.x() <= rect.left() + labelWidth;
}

void CNavigator::contextMenuEvent(QContextMenuEvent* event) {
    QTreeWidgetItem* widgetItem = nullptr;
    QPoint at = event->globalPos();
    // A mouse request opens the menu only over an item's label. A keyboard request uses the
    // current item and places the menu at its row's bottom-left, mapped from the viewport to the
    // screen.
    if (event->reason() == QContextMenuEvent::Mouse) {
        widgetItem = itemAt(event->pos());
        if (!widgetItem || !OnItemLabel(widgetItem, event->pos())) return;
    } else {
        widgetItem = currentItem();
        if (!widgetItem) return;
        at = viewport()->mapToGlobal(visualItemRect(widgetItem).bottomLeft());
    }
    cf::NavItem* item = NavItemOf(widgetItem);
    SelectNavItem(item);  // lists the item's programs first
    if (std::unique_ptr<QMenu> menu = CreateContextMenu(item)) menu->exec(at);
}

// ---- rows dropped from the program list ----

cf::NavItem* CNavigator::GroupItemAt(const QPoint& pos) const {
    // Null for empty space and for any row that is not a favourite group.
    cf::NavItem* item = NavItemOf(itemAt(pos));
    return item && item->node() && item->node()->kind == cf::kNavFavoriteGroup ? item : nullptr;
}

void CNavigator::dragEnterEvent(QDragEnterEvent* event) {
    CChanForgeView* list = m_frame.GetProgramList();
    // Accepts only a drag the program list reports as its own.
    if (!list || !list->DraggedFrom(*event->mimeData())) {
        event->ignore();  // files go on to the window
        return;
    }
    event->acceptProposedAction();
}

// Over a TP or a satellite the drag shows that nothing would happen.
void CNavigator::dragMoveEvent(QDragMoveEvent* event) {
    CChanForgeView* list = m_frame.GetProgramList();
    if (!list || !list->DraggedFrom(*event->mimeData())) {
        event->ignore();
        return;
    }
    QTreeWidget::dragMoveEvent(event);  // scrolls and opens items near the pointer
    const QPoint at = event->position().toPoint();
    cf::NavItem* group = GroupItemAt(at);
    // m_dropItem follows the group under the pointer and is null elsewhere. Passing the row's
    // rectangle to accept or ignore lets Qt keep that answer while the pointer stays inside it,
    // and the viewport update redraws the outline.
    m_dropItem = WidgetItem(group);
    if (group) {
        event->setDropAction(Qt::CopyAction);
        event->accept(visualItemRect(m_dropItem));
    } else {
        event->ignore(visualItemRect(itemAt(at)));
    }
    viewport()->update();
}

void CNavigator::dragLeaveEvent(QDragLeaveEvent* event) {
    QTreeWidget::dragLeaveEvent(event);
    // The outline is cleared when the drag leaves the tree.
    m_dropItem = nullptr;
    viewport()->update();
}

void CNavigator::dropEvent(QDropEvent* event) {
    // The outline is cleared for every outcome. The drop is checked again, then its rows are
    // emitted as a copy together with the group's node.
    m_dropItem = nullptr;
    viewport()->update();
    CChanForgeView* list = m_frame.GetProgramList();
    cf::NavItem* group = GroupItemAt(event->position().toPoint());
    if (!list || !list->DraggedFrom(*event->mimeData()) || !group) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    Q_EMIT rowsDroppedOnGroup(CChanForgeView::DraggedRows(*event->mimeData()), group->node());
}

void CNavigator::paintEvent(QPaintEvent* event) {
    // After the normal painting, a 2-pixel rectangle in the highlight colour, inset by one pixel,
    // outlines the group under the drag.
    QTreeWidget::paintEvent(event);
    if (!m_dropItem) return;
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
    painter.drawRect(visualItemRect(m_dropItem).adjusted(1, 1, -1, -1));
}
