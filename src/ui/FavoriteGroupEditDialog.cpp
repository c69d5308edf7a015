/*
 * Shows a FavoriteGroupEditor's rows in a two-column tree view through a read-only table model
 * that reads the editor directly and keeps no copy of the rows. Add and Remove pass the ascending
 * selected rows to the editor's SetMember, then tell the model that the whole membership column
 * changed. The model emits only dataChanged, never row inserts or removals. The editor writes its
 * rows out with Store only when the dialog is accepted.
 */
#include "FavoriteGroupEditDialog.h"

#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "DialogControls.h"

namespace {

constexpr int kNameColumnWidth = 200;
constexpr int kMemberColumnWidth = 60;
constexpr int kListHeight = 320;

}  // namespace

// The editor's rows as a two-column list: "Service Name" and "member".
class FavoriteGroupRowsModel : public QAbstractTableModel {
public:
    FavoriteGroupRowsModel(const cf::FavoriteGroupEditor& editor, QObject* parent)
        : QAbstractTableModel(parent), m_editor(editor) {}

    int rowCount(const QModelIndex& parent) const override {
        // A valid parent is a row, and rows have no children, so the list stays flat.
        return parent.isValid() ? 0 : static_cast<int>(m_editor.Rows().size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || role != Qt::DisplayRole) return {};
        // index.row() lies within the editor's rows because rowCount reports their size.
        const cf::FavoriteRow& row = m_editor.Rows()[static_cast<size_t>(index.row())];
        if (index.column() == 0) return dialogs::ToQ(row.name);
        // Any column other than 0 shows the editor's yes or no text.
        return QString::fromLatin1(row.member ? cf::kMemberYes : cf::kMemberNo);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QStringLiteral("Service Name") : QStringLiteral("member");
    }
    // The membership column of every row changed.
    void MembersChanged() {
        // With no rows, index(0, 1) would be invalid, so nothing is emitted.
        if (rowCount({}) > 0) Q_EMIT dataChanged(index(0, 1), index(rowCount({}) - 1, 1));
    }

private:
    const cf::FavoriteGroupEditor& m_editor;
};

FavoriteGroupEditDialog::FavoriteGroupEditDialog(cf::ChannelDatabase& db,
                                                 const cf::NavNode& groupNode, QWidget* parent)
    : QDialog(parent), m_editor(db, groupNode) {
    setWindowTitle(QStringLiteral("Favorite Group Edit"));
    m_model = new FavoriteGroupRowsModel(m_editor, this);
    m_list = new QTreeView(this);
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setItemsExpandable(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->resizeSection(0, kNameColumnWidth);
    m_list->header()->resizeSection(1, kMemberColumnWidth);
    // Minimum 284 by 320 pixels: both columns, 200 plus 60, plus 24 more.
    m_list->setMinimumSize(kNameColumnWidth + kMemberColumnWidth + 24, kListHeight);
    // The selection stays as visible without the focus as with it.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    m_list->setPalette(palette);
    dialogs::SetControlId(m_list, kListId);

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* remove = new QPushButton(QStringLiteral("Remove"), this);
    dialogs::SetControlId(add, kAddId);
    dialogs::SetControlId(remove, kRemoveId);
    // Neither button becomes the default when focused, so Return keeps reaching the OK button.
    add->setAutoDefault(false);
    remove->setAutoDefault(false);
    connect(add, &QPushButton::clicked, this, [this] { Mark(true); });
    connect(remove, &QPushButton::clicked, this, [this] { Mark(false); });

    auto* buttons = dialogs::OkCancelButtons(this);
    // OK and Cancel stack under Add and Remove, with the stretch pushing them to the bottom.
    buttons->setOrientation(Qt::Vertical);
    auto* side = new QVBoxLayout;
    side->addWidget(add);
    side->addWidget(remove);
    side->addStretch(1);
    side->addWidget(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(side);
    dialogs::RoomForTitle(this);
}

FavoriteGroupEditDialog::~FavoriteGroupEditDialog() = default;

std::vector<int> FavoriteGroupEditDialog::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // selectedRows comes in selection order; sorting gives the ascending order callers rely on.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void FavoriteGroupEditDialog::Mark(bool member) {
    // SetMember may change any number of rows, hence the whole column is refreshed after it.
    m_editor.SetMember(SelectedRows(), member);
    m_model->MembersChanged();
}

void FavoriteGroupEditDialog::accept() {
    // Store runs before QDialog::accept, so anything reacting to the acceptance sees the stored
    // memberships.
    m_editor.Store();
    QDialog::accept();
}
