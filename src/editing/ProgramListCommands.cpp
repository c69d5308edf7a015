/*
 * Turns program-list operations into named undo steps. Each public method picks a step name,
 * sometimes counted from ValidRows. It then passes Run a callback that calls the list model,
 * RowMoves or ProgramSort. Run hands the callback to EditStack::Execute and returns the ListEdit
 * it produced, with modified as the step's outcome. Commands driven by a dialog run the dialog
 * inside the step and finish the model change only on OK.
 */
#include "ProgramListCommands.h"

#include "EditStack.h"
#include "EditViewState.h"
#include "NavigatorModel.h"
#include "RowMoves.h"

namespace cf {

std::string CountedStepName(std::string_view verb, size_t count, std::string_view noun,
                            std::string_view nouns) {
    std::string name(verb);
    name += ' ';
    // A count of 1 gives "Move Channel"; 2 gives "Move 2 Channels".
    if (count == 1) return name.append(noun);
    return name.append(std::to_string(count)).append(" ").append(nouns);
}

ListEdit ProgramListCommands::Run(const std::string& name, const std::function<ListEdit()>& edit) {
    ListEdit result;
    // result is filled by reference inside the callback and stays default if Execute does not call
    // it.
    m_stack.Execute(name, [&] {
        result = edit();
        return result.modified;
    });
    return result;
}

ListEdit ProgramListCommands::EditChannel(const ProgramTarget& target, const DialogStep& dialog) {
    return Run("Edit Channel", [&] {
        // On Cancel a default ListEdit is returned, and its modified flag is what Execute
        // receives.
        return dialog() ? m_list.FinishEditChannel(target) : ListEdit{};
    });
}

ListEdit ProgramListCommands::InsertChannel(const ProgramTarget& target, const DialogStep& dialog) {
    return Run("Insert Channel", [&] {
        return dialog() ? m_list.FinishInsertChannel(target) : ListEdit{};
    });
}

ListEdit ProgramListCommands::Delete(const std::vector<int>& rows) {
    // The name counts only the rows ValidRows keeps, while DeleteChannels still receives rows as
    // given.
    const size_t count = ValidRows(m_list, rows).size();
    return Run(CountedStepName("Delete", count, "Channel", "Channels"),
               [&] { return m_list.DeleteChannels(rows); });
}

ListEdit ProgramListCommands::MoveUp(const std::vector<int>& rows) {
    return Run("Move Up", [&] { return MoveRowsUp(m_list, rows); });
}

ListEdit ProgramListCommands::MoveDown(const std::vector<int>& rows) {
    return Run("Move Down", [&] { return MoveRowsDown(m_list, rows); });
}

ListEdit ProgramListCommands::MoveToTop(const std::vector<int>& rows) {
    return Run("Move to Top", [&] { return MoveRowsToTop(m_list, rows); });
}

ListEdit ProgramListCommands::MoveToBottom(const std::vector<int>& rows) {
    return Run("Move to Bottom", [&] { return MoveRowsToBottom(m_list, rows); });
}

ListEdit ProgramListCommands::MoveChannel(const std::vector<int>& rows, int64_t enteredIndex) {
    const std::vector<int> valid = ValidRows(m_list, rows);
    // With no valid row the command returns before Execute, so no step is begun.
    if (valid.empty()) return {};
    return Run(CountedStepName("Move", valid.size(), "Channel", "Channels"), [&] {
        if (valid.size() == 1) return m_list.MoveChannel(valid.front(), enteredIndex);
        // An index outside the rows does nothing, as for one row.
        if (enteredIndex < 1 || enteredIndex > m_list.RowCount()) return ListEdit{};
        return MoveRowsTo(m_list, valid, static_cast<int>(enteredIndex - 1));
    });
}

ListEdit ProgramListCommands::SwitchChannel(int selectedRow, int64_t enteredIndex) {
    return Run("Switch Channel", [&] { return m_list.SwitchChannel(selectedRow, enteredIndex); });
}

ListEdit ProgramListCommands::Drop(const std::vector<int>& rows, int before) {
    const size_t count = ValidRows(m_list, rows).size();
    return Run(CountedStepName("Move", count, "Channel", "Channels"),
               [&] { return MoveRowsBefore(m_list, rows, before); });
}

ListEdit ProgramListCommands::Sort(const std::vector<int>& rows, const SortOrder& order) {
    return Run(SortName(order), [&] { return SortRows(m_list, rows, order); });
}

ListEdit ProgramListCommands::AddToGroup(const std::vector<int>& rows, const NavNode& groupNode) {
    const NavItem* item = ItemOfNode(m_list.Navigator(), &groupNode);
    std::string name = "Add to ";
    // The step is named after the group item's own text; a node with no item in the tree gives
    // "Add to Group".
    name += item ? item->text() : std::string("Group");
    return Run(name, [&] { return AddRowsToGroup(m_list, rows, groupNode); });
}

ListEdit ProgramListCommands::EditGroup(NavNode& groupNode, const DialogStep& dialog) {
    return Run("Edit Group", [&] {
        return dialog() ? m_list.FinishEditGroup(groupNode) : ListEdit{};
    });
}

ListEdit ProgramListCommands::RemoveItem(const std::vector<int>& rows) {
    const size_t count = ValidRows(m_list, rows).size();
    return Run(CountedStepName("Remove", count, "Item", "Items"),
               [&] { return m_list.RemoveItem(rows); });
}

ListEdit ProgramListCommands::RenameGroup(std::string_view text) {
    return Run("Rename Group", [&] { return m_list.RenameGroup(text); });
}

}  // namespace cf
