#pragma once

#include <QAbstractTableModel>

#include "ProgramListModel.h"

// The program list as a Qt table model: rows and cells come from the Qt-free
// list model, read when a view asks for them, so a fill costs no text work
// for rows that are not on screen. A refill is published as the removal of
// the old rows and the insertion of the new ones, so the columns (and any
// widths the user gave them) stay; a new column set resets the model.
class ProgramListTableModel : public QAbstractTableModel, public cf::ProgramListObserver {
    Q_OBJECT

public:
    explicit ProgramListTableModel(cf::ProgramListModel& list, QObject* parent = nullptr);
    ~ProgramListTableModel() override;

    cf::ProgramListModel& List() const { return m_list; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Tells the views that the field cells of row changed (the Index cell never does).
    void RefreshRow(int row);

    // cf::ProgramListObserver
    void RowsAboutToChange() override;
    void RowsChanged() override;
    void ColumnsAboutToChange() override;
    void ColumnsChanged() override;

private:
    cf::ProgramListModel& m_list;
    // What the views were last told; differs from the list only inside a change.
    int m_rows = 0;
    int m_columns = 0;
    bool m_changing = false;
};
