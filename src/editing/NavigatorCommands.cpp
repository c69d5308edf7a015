/*
 * Wraps navigator edits as named undo steps. Each step name is built from the item's kind, and
 * EditStack::Execute is given a callback that runs the edit and reports whether it did anything.
 */
#include "NavigatorCommands.h"

#include "EditStack.h"

namespace cf {

std::string NavigatorCommands::KindName(const NavNode* node) {
    if (node && node->kind == kNavSatellite) return "Satellite";
    if (node && node->kind == kNavTransponder) return "TP";
    return "Item";
}

NavEditResult NavigatorCommands::Run(const std::string& name,
                                     const std::function<NavEditResult()>& edit) {
    NavEditResult result;
    // The callback writes result by reference, so result stays default if Execute does not call
    // it. result.done is the outcome Execute receives.
    m_stack.Execute(name, [&] {
        result = edit();
        return result.done;
    });
    return result;
}

NavEditResult NavigatorCommands::DeleteInformation(NavItem& item) {
    return Run("Delete " + KindName(item.node()), [&] { return m_navigator.DeleteInformation(item); });
}

NavEditResult NavigatorCommands::MoveUp(NavItem& item) {
    return Run("Move " + KindName(item.node()) + " Up", [&] { return m_navigator.MoveUp(item); });
}

NavEditResult NavigatorCommands::MoveDown(NavItem& item) {
    return Run("Move " + KindName(item.node()) + " Down", [&] { return m_navigator.MoveDown(item); });
}

bool NavigatorCommands::Edit(NavItem& item, const DialogStep& dialog) {
    bool accepted = false;
    m_stack.Execute("Edit " + KindName(item.node()), [&] {
        accepted = dialog();
        // FinishEdit runs only after OK, so the item's text is refreshed only for a stored record.
        if (accepted) m_navigator.FinishEdit(item);
        return accepted;
    });
    return accepted;
}

NavItem* NavigatorCommands::AddInformation(NavAddRequest request, const DialogStep& dialog) {
    NavItem* added = nullptr;
    // The name is built from request.node before Execute runs the callback that moves request
    // away, so it still sees the node.
    m_stack.Execute("Add " + KindName(request.node.get()), [&] {
        // A record the dialog stored for a node that is not added (no name)
        // is taken back with the step.
        if (dialog()) added = m_navigator.FinishAddInformation(std::move(request));
        return added != nullptr;
    });
    return added;
}

}  // namespace cf

