#pragma once

#include <cstdint>
#include <vector>

#include "ProgramListModel.h"

namespace cf {

// Helpers the block moves and the sort share.

// The program-view slot of a row's program, or kDeletedSlot when the row is
// outside the list or its entry no longer names a live program.
uint32_t ProgramSlotOfRow(const ProgramListModel& list, int row);

// Rearranges programs among the slots of the given rows: the program of row
// order[i] goes to the slot of row places[i]. order must hold the rows of
// places, each once. Hidden and deleted slots are not touched. False, changing
// nothing, when order is not such a rearrangement, names a row without a
// program, or leaves every program where it is.
bool PermuteRows(ProgramListModel& list, const std::vector<int>& places,
                 const std::vector<int>& order);

// After an edit of the list node's programs: recomputes the node's list,
// refills, and selects rows (the first one current).
ListEdit RefillAfterEdit(ProgramListModel& list, std::vector<int> rows);

}  // namespace cf
