#include "NavigatorCommands.h"

#include "EditStack.h"

namespace cf {

std::string NavigatorCommands::KindName(const NavNode* node) {
    if (node && node->kind == kNavSatellite) return "Satellite";
    if (node && node->kind == kNavTransponder) return "TP";
    return "Item";
}

NavEditResult NavigatorCommands::DeleteInformation(NavItem& item) {
    NavEditResult result;
    m_stack.Execute("Delete " + KindName(item.node()), [&] {
        result = m_navigator.DeleteInformation(item);
        return result.done;
    });
    return result;
}

NavEditResult NavigatorCommands::MoveUp(NavItem& item) {
    NavEditResult result;
    m_stack.Execute("Move " + KindName(item.node()) + " Up", [&] {
        result = m_navigator.MoveUp(item);
        return result.done;
    });
    return result;
}

NavEditResult NavigatorCommands::MoveDown(NavItem& item) {
    NavEditResult result;
    m_stack.Execute("Move " + KindName(item.node()) + " Down", [&] {
        result = m_navigator.MoveDown(item);
        return result.done;
    });
    return result;
}

bool NavigatorCommands::Edit(NavItem& item, const DialogStep& dialog) {
    bool accepted = false;
    m_stack.Execute("Edit " + KindName(item.node()), [&] {
        accepted = dialog();
        if (accepted) m_navigator.FinishEdit(item);
        return accepted;
    });
    return accepted;
}

NavItem* NavigatorCommands::AddInformation(NavAddRequest request, const DialogStep& dialog) {
    NavItem* added = nullptr;
    m_stack.Execute("Add " + KindName(request.node.get()), [&] {
        // A record the dialog stored for a node that is not added (no name)
        // is taken back with the step.
        if (dialog()) added = m_navigator.FinishAddInformation(std::move(request));
        return added != nullptr;
    });
    return added;
}

}  // namespace cf

