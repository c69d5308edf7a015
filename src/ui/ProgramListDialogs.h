#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ProgramListModel.h"

class QWidget;

// The program dialog's two modes.
enum class ProgramDialogMode { Edit = 1, Insert = 2 };

// Every modal dialog the program list opens, behind one seam: the editor uses
// QtProgramListDialogs, tests script the answers.
class ProgramListDialogs {
public:
    virtual ~ProgramListDialogs() = default;

    // The program dialog for entry target.position of target.node. True on OK,
    // after the dialog stored the values (insert mode: after it created the
    // program and entered its slot into the node's list at that position).
    // labels and filter give the group names and the new-program defaults.
    virtual bool ProgramInfo(QWidget* parent, ProgramDialogMode mode,
                             const cf::ProgramTarget& target, const cf::GroupLabelTable& labels,
                             int filter) = 0;
    // The index prompt of Move Channel and Switch Channel: the number entered
    // (1-based row), none on Cancel.
    virtual std::optional<int64_t> AskIndex(QWidget* parent) = 0;
    // The favourite-group editor for a group node. True on OK, after it stored
    // the memberships.
    virtual bool EditGroup(QWidget* parent, cf::NavNode& groupNode) = 0;
    // The rename prompt, opened with the group's name: the new, non-empty
    // name, or none on Cancel.
    virtual std::optional<std::string> RenameGroup(QWidget* parent, const std::string& name) = 0;
};

// The editor's dialogs: ProgramInfoDialog, IndexDialog, FavoriteGroupEditDialog
// and GroupRenameDialog over the database of the list that opens them.
class QtProgramListDialogs : public ProgramListDialogs {
public:
    bool ProgramInfo(QWidget* parent, ProgramDialogMode mode, const cf::ProgramTarget& target,
                     const cf::GroupLabelTable& labels, int filter) override;
    std::optional<int64_t> AskIndex(QWidget* parent) override;
    bool EditGroup(QWidget* parent, cf::NavNode& groupNode) override;
    std::optional<std::string> RenameGroup(QWidget* parent, const std::string& name) override;
};
