#pragma once

#include <QAbstractProxyModel>
#include <vector>

#include "ProgramFilter.h"

namespace cf {
class ProgramListModel;
}

// The program list as the view shows it while the find bar is open: only the
// rows whose name contains the find text, in list order, each cell (the Index
// column too) as the full list has it. With no text it passes every row
// through. Any change of the shown rows is published as the removal of all
// rows and the insertion of the new ones, as the list model itself does, so
// the columns and their widths stay. The rows' names are read and folded once
// per fill, and only while a text is set.
class ProgramFilterModel : public QAbstractProxyModel {
    Q_OBJECT

public:
    ProgramFilterModel(cf::ProgramListModel& list, QAbstractItemModel& source,
                       QObject* parent = nullptr);

    // Sets the text rows must contain (case- and accent-insensitive); empty shows all.
    void SetFindText(const QString& text);
    const QString& FindText() const { return m_text; }
    bool Filtering() const { return !m_text.isEmpty(); }

    // The list row (unfiltered) of a shown row, and the shown row of a list row
    // (-1 when hidden or outside).
    int SourceRow(int shownRow) const;
    int ShownRow(int sourceRow) const;
    // The next list row after from (before it when !forward) whose name
    // contains text, wrapping around the whole list, hidden rows included; -1
    // when none does.
    int NextMatch(const QString& text, int from, bool forward);

    // The editor's folding: compatibility decomposition, marks removed, case folded.
    static std::string FoldName(std::string_view name);

    // QAbstractProxyModel
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Rows can be dragged (the list moves them as a block).
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void ConnectSource();
    void HideAll();
    void ShowMatches();
    void LoadNames();
    void OnRowsReplaced();
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles);
    std::vector<int> MatchingRows() const;

    cf::ProgramListModel& m_list;
    cf::ProgramFilter m_filter;
    QString m_text;
    bool m_namesLoaded = false;
    std::vector<int> m_rows;   // the shown rows' list rows
    std::vector<int> m_shown;  // by list row: its shown row, or -1
};
