#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramListModel.h"
#include "ProgramSort.h"

namespace cf {

class EditStack;

// A dialog run inside a step: true on OK, after it stored its values.
using DialogStep = std::function<bool()>;

// The program list's commands as undo steps: each runs the list model's (or
// RowMoves' / ProgramSort's) operation inside EditStack::Execute under the
// name given, and returns what the view must show. A command that changes
// nothing records nothing. rows are list rows in any order.
class ProgramListCommands {
public:
    ProgramListCommands(EditStack& stack, ProgramListModel& list) : m_stack(stack), m_list(list) {}

    EditStack& Stack() const { return m_stack; }
    ProgramListModel& List() const { return m_list; }

    // "Edit Channel": the dialog stores the program, then its row is refreshed.
    ListEdit EditChannel(const ProgramTarget& target, const DialogStep& dialog);
    // "Insert Channel": the dialog creates the program, then the list is refilled.
    ListEdit InsertChannel(const ProgramTarget& target, const DialogStep& dialog);
    // "Delete Channel" / "Delete 3 Channels".
    ListEdit Delete(const std::vector<int>& rows);
    // "Move Up" / "Move Down": the selection moves one place as a block.
    ListEdit MoveUp(const std::vector<int>& rows);
    ListEdit MoveDown(const std::vector<int>& rows);
    // "Move to Top" / "Move to Bottom" of the node's list.
    ListEdit MoveToTop(const std::vector<int>& rows);
    ListEdit MoveToBottom(const std::vector<int>& rows);
    // "Move Channel" / "Move 3 Channels": one row rotates to the entered
    // (1-based) row as before; several go there as a block, in their order.
    ListEdit MoveChannel(const std::vector<int>& rows, int64_t enteredIndex);
    // "Switch Channel": the first row's program changes places with the entered row's.
    ListEdit SwitchChannel(int selectedRow, int64_t enteredIndex);
    // "Move Channel" / "Move 3 Channels" by a drop before row `before`.
    ListEdit Drop(const std::vector<int>& rows, int before);
    // SortName(order): see SortRows.
    ListEdit Sort(const std::vector<int>& rows, const SortOrder& order);
    // "Add to <group name>": a drop on a favourite-group node.
    ListEdit AddToGroup(const std::vector<int>& rows, const NavNode& groupNode);
    // "Edit Group": the favourite-group editor stores the memberships.
    ListEdit EditGroup(NavNode& groupNode, const DialogStep& dialog);
    // "Remove Item" / "Remove 3 Items" from the selected group.
    ListEdit RemoveItem(const std::vector<int>& rows);
    // "Rename Group".
    ListEdit RenameGroup(std::string_view text);

private:
    ListEdit Run(const std::string& name, const std::function<ListEdit()>& edit);

    EditStack& m_stack;
    ProgramListModel& m_list;
};

// "verb noun" for one, "verb n nouns" for more: ("Delete", 3, "Channel",
// "Channels") gives "Delete 3 Channels".
std::string CountedStepName(std::string_view verb, size_t count, std::string_view noun,
                            std::string_view nouns);

}  // namespace cf
