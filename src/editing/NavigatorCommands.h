#pragma once

#include <functional>
#include <string>

#include "NavigatorModel.h"
#include "ProgramListCommands.h"

namespace cf {

class EditStack;

// The navigator's commands as undo steps, each inside EditStack::Execute.
// Satellite and TP steps are named after the item's kind: "Delete Satellite",
// "Add TP", "Move Satellite Up", "Edit TP", ...
class NavigatorCommands {
public:
    NavigatorCommands(EditStack& stack, NavigatorModel& navigator)
        : m_stack(stack), m_navigator(navigator) {}

    // Asks, then deletes the item with its TPs and programs (see
    // NavigatorModel::DeleteInformation). Nothing is recorded on No.
    NavEditResult DeleteInformation(NavItem& item);
    NavEditResult MoveUp(NavItem& item);
    NavEditResult MoveDown(NavItem& item);
    // The satellite or TP dialog in edit mode stores the record; the item's
    // text follows. True on OK.
    bool Edit(NavItem& item, const DialogStep& dialog);
    // The dialog fills request.node (and stores the record); then the item is
    // appended. The new item, or null on Cancel.
    NavItem* AddInformation(NavAddRequest request, const DialogStep& dialog);

    // "Satellite" or "TP" for a node of that kind, else "Item".
    static std::string KindName(const NavNode* node);

private:
    NavEditResult Run(const std::string& name, const std::function<NavEditResult()>& edit);

    EditStack& m_stack;
    NavigatorModel& m_navigator;
};

}  // namespace cf
