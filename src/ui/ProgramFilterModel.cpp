/*
 * A flat proxy over the program list that shows only rows whose folded name contains the find
 * text. m_rows maps each shown row to its list row, and m_shown maps list rows back, with -1 when
 * hidden; the two are always rebuilt together. Every change of the shown set is published as
 * removing all rows and then inserting the new ones. Names are read from m_list into a
 * cf::ProgramFilter only when needed while a text is set; they are marked stale whenever the
 * source rows change or reset. Data changes refresh single names, then either refill the rows or
 * pass the change on, mapped to shown rows.
 */
#include "ProgramFilterModel.h"

#include <algorithm>

#include "ProgramListModel.h"

ProgramFilterModel::ProgramFilterModel(cf::ProgramListModel& list, QAbstractItemModel& source,
                                       QObject* parent)
    : QAbstractProxyModel(parent), m_list(list), m_filter(&ProgramFilterModel::FoldName) {
    QAbstractProxyModel::setSourceModel(&source);
    ConnectSource();
    // m_text is still empty here, so every list row is shown and m_shown is the identity mapping.
    m_rows = MatchingRows();
    m_shown.assign(m_rows.size(), 0);
    for (size_t i = 0; i < m_rows.size(); ++i) m_shown[i] = static_cast<int>(i);
}

std::string ProgramFilterModel::FoldName(std::string_view name) {
    // Most names are ASCII, whose decomposition is itself: only the case folds.
    if (std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; }))
        return cf::FoldAsciiCase(name);
    const QString decomposed =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))
            .normalized(QString::NormalizationForm_KD);
    QString bare;
    bare.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        // Dropping the marks makes "Café" and "Cafe" fold to the same text before the case
        // folding.
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing)
            continue;
        bare.append(c);
    }
    return bare.toCaseFolded().toStdString();
}

void ProgramFilterModel::ConnectSource() {
    QAbstractItemModel* source = sourceModel();
    // The list model replaces its rows as a whole; so does this model, after it.
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { HideAll(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { HideAll(); });
    // Removals and insertions share one handler; only the call where the list and the source agree
    // refills the rows.
    connect(source, &QAbstractItemModel::rowsRemoved, this, &ProgramFilterModel::OnRowsReplaced);
    connect(source, &QAbstractItemModel::rowsInserted, this, &ProgramFilterModel::OnRowsReplaced);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // A reset makes the loaded names stale; they are read again only if a text is set, and
        // otherwise on the next use.
        m_namesLoaded = false;
        if (Filtering()) LoadNames();
        m_rows = MatchingRows();
        m_shown.assign(static_cast<size_t>(sourceModel()->rowCount()), -1);
        for (size_t i = 0; i < m_rows.size(); ++i) m_shown[size_t(m_rows[i])] = int(i);
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, &ProgramFilterModel::OnDataChanged);
    connect(source, &QAbstractItemModel::headerDataChanged, this,
            &QAbstractItemModel::headerDataChanged);
}

// ---- the shown rows ----------------------------------------------------------------

void ProgramFilterModel::LoadNames() {
    // Names are read at most once between invalidations.
    if (m_namesLoaded) return;
    m_filter.SetNames(cf::ListRowNames(m_list));
    m_namesLoaded = true;
}

std::vector<int> ProgramFilterModel::MatchingRows() const {
    // The filter returns list row numbers, in list order.
    if (Filtering()) return m_filter.ShownRows();
    std::vector<int> rows(static_cast<size_t>(sourceModel()->rowCount()));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    return rows;
}

void ProgramFilterModel::HideAll() {
    // With nothing shown, no signal is sent, since an empty range cannot be announced as a
    // removal.
    if (m_rows.empty()) return;
    beginRemoveRows(QModelIndex(), 0, static_cast<int>(m_rows.size()) - 1);
    m_rows.clear();
    m_shown.clear();
    endRemoveRows();
}

void ProgramFilterModel::ShowMatches() {
    HideAll();
    if (Filtering()) LoadNames();
    std::vector<int> rows = MatchingRows();
    // m_shown is sized and cleared even when nothing matches, so ShownRow then gives -1 for every
    // list row.
    m_shown.assign(static_cast<size_t>(sourceModel()->rowCount()), -1);
    if (rows.empty()) return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
    m_rows = std::move(rows);
    // If list rows 2 and 5 of six match, m_rows becomes {2,5} and m_shown becomes
    // {-1,-1,0,-1,-1,1}.
    for (size_t i = 0; i < m_rows.size(); ++i) m_shown[size_t(m_rows[i])] = static_cast<int>(i);
    endInsertRows();
}

// Between the removal of the old rows and the insertion of the new ones the
// list already holds the new rows: they are read once, when the two agree.
void ProgramFilterModel::OnRowsReplaced() {
    // Both signals of the replacement mark the names stale, so the refill reads the new rows'
    // names.
    m_namesLoaded = false;
    if (m_list.RowCount() == sourceModel()->rowCount()) ShowMatches();
}

void ProgramFilterModel::SetFindText(const QString& text) {
    // The same text again does nothing, so the view keeps its rows.
    if (text == m_text) return;
    m_text = text;
    // An empty text leaves the filter untouched; MatchingRows then passes every row through.
    if (Filtering()) {
        LoadNames();
        m_filter.SetText(text.toStdString());
    }
    // Rows are refilled only when the shown set really changes; a letter that every shown name
    // still contains emits nothing.
    if (MatchingRows() != m_rows) ShowMatches();
}

void ProgramFilterModel::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                       const QList<int>& roles) {
    if (!topLeft.isValid() || !bottomRight.isValid()) return;
    // A row's program may have changed (Move Up exchanges two rows' programs):
    // its name is read again, and the shown rows follow when it matches no more.
    if (m_namesLoaded)
        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
            m_filter.SetName(row, cf::ListRowName(m_list, row));
    // A change in the shown set gets a full refill instead of a dataChanged.
    if (MatchingRows() != m_rows) {
        ShowMatches();
        return;
    }
    // The changed list rows that are shown are merged into one range of shown rows. For example,
    // if list rows 3 to 6 change and only rows 4 and 6 are shown, as shown rows 1 and 2, rows 1 to
    // 2 are announced.
    int first = -1;
    int last = -1;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const int shown = ShownRow(row);
        if (shown < 0) continue;
        if (first < 0 || shown < first) first = shown;
        last = std::max(last, shown);
    }
    // If every changed row is hidden, no signal is sent.
    if (first >= 0)
        Q_EMIT dataChanged(index(first, topLeft.column()), index(last, bottomRight.column()),
                           roles);
}

int ProgramFilterModel::SourceRow(int shownRow) const {
    // A row outside the shown range maps to -1.
    if (shownRow < 0 || shownRow >= static_cast<int>(m_rows.size())) return -1;
    return m_rows[static_cast<size_t>(shownRow)];
}

int ProgramFilterModel::ShownRow(int sourceRow) const {
    if (sourceRow < 0 || sourceRow >= static_cast<int>(m_shown.size())) return -1;
    return m_shown[static_cast<size_t>(sourceRow)];
}

int ProgramFilterModel::NextMatch(const QString& text, int from, bool forward) {
    // Names are loaded even with no find text, since the search covers the whole list, hidden rows
    // included.
    LoadNames();
    return m_filter.NextMatch(text.toStdString(), from, forward);
}

// ---- QAbstractProxyModel ---------------------------------------------------------------

QModelIndex ProgramFilterModel::mapToSource(const QModelIndex& proxyIndex) const {
    if (!proxyIndex.isValid()) return {};
    const int row = SourceRow(proxyIndex.row());
    // The column passes through unchanged; only the row is mapped.
    return row < 0 ? QModelIndex() : sourceModel()->index(row, proxyIndex.column());
}

QModelIndex ProgramFilterModel::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid()) return {};
    const int row = ShownRow(sourceIndex.row());
    return row < 0 ? QModelIndex() : index(row, sourceIndex.column());
}

QModelIndex ProgramFilterModel::index(int row, int column, const QModelIndex& parent) const {
    // The model is flat: any valid parent, or a position out of range, gives an invalid index.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() ||
        column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex ProgramFilterModel::parent(const QModelIndex&) const { return {}; }

int ProgramFilterModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ProgramFilterModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : sourceModel()->columnCount();
}

QVariant ProgramFilterModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Column headers pass through; a row header is taken from the list row that the shown row
    // stands for.
    if (orientation == Qt::Horizontal) return sourceModel()->headerData(section, orientation, role);
    const int row = SourceRow(section);
    return row < 0 ? QVariant() : sourceModel()->headerData(row, orientation, role);
}

Qt::ItemFlags ProgramFilterModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags source = QAbstractProxyModel::flags(index);
    // Every valid cell gets drag enabled on top of the base flags.
    return index.isValid() ? source | Qt::ItemIsDragEnabled : source;
}
