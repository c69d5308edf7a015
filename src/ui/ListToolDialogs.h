#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DuplicateFinder.h"
#include "ReferenceOrder.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;

// "Apply Reference List": the summary of the pairing and the two choices,
// before anything is applied.
class ReferenceListDialog : public QDialog {
    Q_OBJECT

public:
    ReferenceListDialog(const std::string& summary, QWidget* parent = nullptr);
    cf::ReferenceOptions Options() const;

    QRadioButton* DeleteButton() const { return m_delete; }
    QCheckBox* FavoritesBox() const { return m_favorites; }

private:
    QRadioButton* m_end;
    QRadioButton* m_delete;
    QCheckBox* m_favorites;
};

// "Find Duplicates": the groups with a check box per program, the first of
// each group unchecked and the others checked. "Delete Checked" ends the
// dialog with the checked programs; "Close" with none.
class DuplicatesDialog : public QDialog {
    Q_OBJECT

public:
    DuplicatesDialog(const std::vector<std::vector<cf::DuplicateEntry>>& groups,
                     QWidget* parent = nullptr);
    // Program slots of the checked rows, in list order.
    std::vector<int> CheckedSlots() const;

    QTreeWidget* Tree() const { return m_tree; }
    QPushButton* DeleteButton() const { return m_deleteButton; }

private:
    void UpdateDeleteButton();

    QTreeWidget* m_tree;
    QPushButton* m_deleteButton;
};

// The Tools menu's modal choices, behind one seam: the editor shows the
// dialogs above, tests answer from a script.
class ListToolDialogs {
public:
    virtual ~ListToolDialogs() = default;
    // The choices after "Apply", none after Cancel.
    virtual std::optional<cf::ReferenceOptions> ReferenceChoices(QWidget* parent,
                                                                 const std::string& summary) = 0;
    // The program slots to delete after "Delete Checked", none after Close.
    virtual std::optional<std::vector<int>> DuplicatesToDelete(
        QWidget* parent, const std::vector<std::vector<cf::DuplicateEntry>>& groups) = 0;
};

class QtListToolDialogs : public ListToolDialogs {
public:
    std::optional<cf::ReferenceOptions> ReferenceChoices(QWidget* parent,
                                                         const std::string& summary) override;
    std::optional<std::vector<int>> DuplicatesToDelete(
        QWidget* parent, const std::vector<std::vector<cf::DuplicateEntry>>& groups) override;
};
