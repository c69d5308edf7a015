/*
 * Builds the two Tools dialogs and the Qt side of the ListToolDialogs seam. ReferenceListDialog
 * shows the summary, a pair of radio buttons for unmatched programs and a favourites check box,
 * which Options reads back as cf::ReferenceOptions. DuplicatesDialog lists each group as an
 * unselectable parent row over checkable program rows, each holding its program slot in a private
 * role. CheckedSlots collects the checked slots, and the delete button is enabled only while that
 * list is non-empty. QtListToolDialogs runs each dialog modally and returns a result only when it
 * is accepted.
 */
#include "ListToolDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include "DialogControls.h"

namespace {

// Holds the program slot on column 0 of each program row; CheckedSlots reads the same role back.
constexpr int kSlotRole = Qt::UserRole + 1;

// The bytes are taken as UTF-8.
QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ReferenceListDialog::ReferenceListDialog(const std::string& summary, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Apply Reference List"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(Text(summary), this);
    label->setObjectName(QStringLiteral("summary"));
    label->setWordWrap(true);
    layout->addWidget(label);

    auto* unmatched = new QGroupBox(QStringLiteral("Programs not in the reference"), this);
    auto* unmatchedLayout = new QVBoxLayout(unmatched);
    m_end = new QRadioButton(QStringLiteral("&Keep them after the others"), unmatched);
    m_delete = new QRadioButton(QStringLiteral("&Delete them"), unmatched);
    // Keeping is preselected, so unmatched programs are deleted only if the user picks that.
    m_end->setChecked(true);
    unmatchedLayout->addWidget(m_end);
    unmatchedLayout->addWidget(m_delete);
    layout->addWidget(unmatched);

    m_favorites = new QCheckBox(
        QStringLiteral("Also take the &favourite groups of matched programs and the group names"),
        this);
    layout->addWidget(m_favorites);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton* apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("apply"));
    // Apply is the default button, so Enter applies.
    apply->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    dialogs::RoomForTitle(this);
}

cf::ReferenceOptions ReferenceListDialog::Options() const {
    cf::ReferenceOptions options;
    // Both radios share one parent, so they are exclusive: Delete maps to Delete, and anything
    // else to End.
    options.unmatched =
        m_delete->isChecked() ? cf::UnmatchedPrograms::Delete : cf::UnmatchedPrograms::End;
    options.favorites = m_favorites->isChecked();
    return options;
}

DuplicatesDialog::DuplicatesDialog(const std::vector<std::vector<cf::DuplicateEntry>>& groups,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Find Duplicates"));
    resize(640, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("%1 groups of programs that are the same service. The checked programs are "
                       "deleted; the first of each group is kept unless you check it.")
            .arg(groups.size()),
        this));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("duplicates"));
    m_tree->setHeaderLabels({QStringLiteral("Program"), QStringLiteral("Place"),
                             QStringLiteral("Service ID"), QStringLiteral("TP"),
                             QStringLiteral("sat_id/tp_id/prog_id")});
    for (size_t g = 0; g < groups.size(); ++g) {
        // Groups are numbered from 1 for display: index 0 shows as "Group 1".
        auto* groupItem = new QTreeWidgetItem(m_tree, {QStringLiteral("Group %1").arg(g + 1)});
        // Group rows are enabled only, with no check box and no selection; CheckedSlots reads only
        // their children.
        groupItem->setFlags(Qt::ItemIsEnabled);
        for (size_t k = 0; k < groups[g].size(); ++k) {
            const cf::DuplicateEntry& p = groups[g][k];
            auto* item = new QTreeWidgetItem(
                groupItem, {Text(p.name), QString::number(p.number), QString::number(p.serviceId),
                            QStringLiteral("%1 %2").arg(p.frq).arg(p.pol ? QLatin1Char('V')
                                                                         : QLatin1Char('H')),
                            QStringLiteral("%1/%2/%3").arg(p.satId).arg(p.tpId).arg(p.progId)});
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // The first program of each group starts unchecked and is kept; the rest start
            // checked.
            item->setCheckState(0, k == 0 ? Qt::Unchecked : Qt::Checked);
            item->setData(0, kSlotRole, p.slot);
        }
    }
    m_tree->expandAll();
    m_tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_tree);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_deleteButton =
        buttons->addButton(QStringLiteral("&Delete Checked"), QDialogButtonBox::AcceptRole);
    m_deleteButton->setObjectName(QStringLiteral("deleteChecked"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A check toggle emits itemChanged, so the button state follows every click; each call walks
    // the whole tree.
    connect(m_tree, &QTreeWidget::itemChanged, this, &DuplicatesDialog::UpdateDeleteButton);
    layout->addWidget(buttons);
    // Sets the starting state: if no program starts checked, the delete button starts disabled.
    UpdateDeleteButton();
    dialogs::RoomForTitle(this);
}

std::vector<int> DuplicatesDialog::CheckedSlots() const {
    std::vector<int> slots;
    // Slots come out in group order, then row order within a group.
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = m_tree->topLevelItem(g);
        for (int k = 0; k < group->childCount(); ++k)
            if (group->child(k)->checkState(0) == Qt::Checked)
                slots.push_back(group->child(k)->data(0, kSlotRole).toInt());
    }
    return slots;
}

void DuplicatesDialog::UpdateDeleteButton() { m_deleteButton->setEnabled(!CheckedSlots().empty()); }

std::optional<cf::ReferenceOptions> QtListToolDialogs::ReferenceChoices(
    QWidget* parent, const std::string& summary) {
    ReferenceListDialog dialog(summary, parent);
    // Cancel, Escape and the window button all reject, which gives no options.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Options();
}

std::optional<std::vector<int>> QtListToolDialogs::DuplicatesToDelete(
    QWidget* parent, const std::vector<std::vector<cf::DuplicateEntry>>& groups) {
    DuplicatesDialog dialog(groups, parent);
    // Close rejects and gives nothing; an accept returns the slots checked at that moment.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.CheckedSlots();
}
