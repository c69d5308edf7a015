#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "FavoriteGroupEditor.h"

class QTreeView;
class FavoriteGroupRowsModel;

namespace cf {
class ChannelDatabase;
struct NavNode;
}  // namespace cf

// "Favorite Group Edit": one row per live program with its name and whether it
// is a member of the group node's group. "Add" and "Remove" mark the selected
// rows; OK writes every row's membership into its program (nothing when the
// list is empty) and ends accepted; Cancel stores nothing.
class FavoriteGroupEditDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kListId = 1058;
    static constexpr int kAddId = 1063;
    static constexpr int kRemoveId = 1064;

    FavoriteGroupEditDialog(cf::ChannelDatabase& db, const cf::NavNode& groupNode,
                            QWidget* parent = nullptr);
    ~FavoriteGroupEditDialog() override;

    QTreeView* List() const { return m_list; }
    const cf::FavoriteGroupEditor& Editor() const { return m_editor; }
    // The selected rows, ascending.
    std::vector<int> SelectedRows() const;

    void accept() override;

private:
    void Mark(bool member);

    cf::FavoriteGroupEditor m_editor;
    FavoriteGroupRowsModel* m_model = nullptr;
    QTreeView* m_list = nullptr;
};
