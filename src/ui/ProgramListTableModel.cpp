/*
 * Adapts the Qt-free program list to QAbstractTableModel. It is the list's observer from
 * construction to destruction, and it keeps the row and column counts last published, so views
 * never ask past what they were told. A row refill travels as a remove-all then insert-all pair,
 * bracketed by RowsAboutToChange and RowsChanged. A column change brackets a full model reset.
 */
#include "ProgramListTableModel.h"

ProgramListTableModel::ProgramListTableModel(cf::ProgramListModel& list, QObject* parent)
    : QAbstractTableModel(parent),
      m_list(list),
      m_rows(list.RowCount()),
      m_columns(list.ColumnCount()) {
    // From here on the list reports its changes to this model; the destructor clears it again, so
    // the list is not left calling a destroyed observer.
    m_list.SetObserver(this);
}

ProgramListTableModel::~ProgramListTableModel() { m_list.SetObserver(nullptr); }

int ProgramListTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int ProgramListTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

QVariant ProgramListTableModel::data(const QModelIndex& index, int role) const {
    // Checked against the published counts, not the list's, because inside a change the list may
    // already hold fewer rows.
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns) return {};
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(m_list.CellText(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant ProgramListTableModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    if (orientation == Qt::Vertical) {
        // Row headers are 1-based: section 0 shows 1, section 4 shows 5.
        return role == Qt::DisplayRole && section >= 0 && section < m_rows ? QVariant(section + 1)
                                                                           : QVariant();
    }
    if (section < 0 || section >= m_columns) return {};
    const cf::ListColumn& column = m_list.Columns()[static_cast<size_t>(section)];
    switch (role) {
        case Qt::DisplayRole:
            // A column with an empty label shows its heading instead.
            return QString::fromStdString(column.label.empty() ? column.heading : column.label);
        case Qt::ToolTipRole:
            // The field's own name, as CSV files and the command line use it.
            return column.label != column.heading ? QString::fromStdString(column.heading)
                                                  : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

void ProgramListTableModel::RefreshRow(int row) {
    // Column 0 is the Index cell, which never changes, so fewer than two columns leave nothing to
    // refresh. With 5 columns, cells 1 to 4 of the row are reported.
    if (row < 0 || row >= m_rows || m_columns < 2) return;
    Q_EMIT dataChanged(index(row, 1), index(row, m_columns - 1), {Qt::DisplayRole});
}

void ProgramListTableModel::RowsAboutToChange() {
    // A repeated notice is ignored, so one begin is always paired with one end.
    if (m_changing) return;
    m_changing = true;
    // An empty model starts no removal, and RowsChanged skips the matching end because m_rows is
    // still 0.
    if (m_rows > 0) beginRemoveRows(QModelIndex(), 0, m_rows - 1);
}

void ProgramListTableModel::RowsChanged() {
    if (!m_changing) return;
    m_changing = false;
    if (m_rows > 0) {
        // The count drops before endRemoveRows, so views reading it then see no rows. Example: 3
        // old and 5 new rows give remove 0..2, then insert 0..4.
        m_rows = 0;
        endRemoveRows();
    }
    // New rows are published only when the list holds any; a RowsChanged without a prior
    // RowsAboutToChange has already returned above.
    if (m_list.RowCount() > 0) {
        beginInsertRows(QModelIndex(), 0, m_list.RowCount() - 1);
        m_rows = m_list.RowCount();
        endInsertRows();
    }
}

void ProgramListTableModel::ColumnsAboutToChange() { beginResetModel(); }

void ProgramListTableModel::ColumnsChanged() {
    m_columns = m_list.ColumnCount();
    // Rows are re-read too, since after a reset the views ask for everything again.
    m_rows = m_list.RowCount();
    endResetModel();
}
