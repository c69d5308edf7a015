#pragma once

#include <vector>

#include "ProgramListModel.h"

namespace cf {

// Block moves of list rows. rows are rows of the list (any order, duplicates
// and rows outside the list ignored); the list's node is the one they belong
// to. Each changes the program view's order (the receiver's order), then
// recomputes the node's programs and refills the list; the result selects the
// moved rows (ListEdit::selectRows) and makes the first of them current
// (ListEdit::select). Nothing changes, and the result is empty, when the block
// cannot move.
//
// Hidden and deleted slots (programs of other nodes, programs the TV/Radio
// filter hides, deleted slots):
// - Move Up / Move Down exchange programs between the slots of listed rows
//   only, as the single-row commands do: hidden and deleted slots stay where
//   they are.
// - A move to a row (Move to Top/Bottom, Move Channel, drop) takes the block's
//   slots out of the whole view and puts them back, in their order, next to
//   the row that ends up beside the block, as Move Channel does for one row:
//   every slot between the block's old place and its new one, hidden and
//   deleted ones included, moves along by the block's size, and slots outside
//   that stretch keep their places. Moving up, the block goes right before the
//   slot of the row that ends up below it; moving down, right after the slot
//   of the row that ends up above it. For one row this is Move Channel.

// Every run of selected rows changes places with the unselected row above
// (below) it; a run already at the top (bottom) stays.
ListEdit MoveRowsUp(ProgramListModel& list, std::vector<int> rows);
ListEdit MoveRowsDown(ProgramListModel& list, std::vector<int> rows);

// The block, in its order, ends up as rows target.. of the list (target is
// clamped to the rows that remain besides the block).
ListEdit MoveRowsTo(ProgramListModel& list, std::vector<int> rows, int target);
// Move to Top and Move to Bottom of the list's node.
ListEdit MoveRowsToTop(ProgramListModel& list, std::vector<int> rows);
ListEdit MoveRowsToBottom(ProgramListModel& list, std::vector<int> rows);
// A drop: the block goes before row `before` (RowCount() or more: to the end).
// Dropping a block onto itself changes nothing.
ListEdit MoveRowsBefore(ProgramListModel& list, std::vector<int> rows, int before);

// What a drop on a favourite-group node does: the rows' programs join group
// (groupNode.slotOrGroup, 1..32) by setting its bit in their "Favorite
// Group" word. The list is refilled only when it shows that group. Empty
// result when every program already belongs to the group or the node is not a
// group.
ListEdit AddRowsToGroup(ProgramListModel& list, const std::vector<int>& rows,
                        const NavNode& groupNode);

// rows sorted ascending without duplicates and rows outside the list.
std::vector<int> ValidRows(const ProgramListModel& list, std::vector<int> rows);

}  // namespace cf
