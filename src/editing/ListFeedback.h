#pragma once

#include <string>
#include <vector>

#include "ProgramListModel.h"

namespace cf {

// The status-bar line of the program list: "12 programs (8 TV, 4 radio)", and
// ", 3 selected" while rows are selected.
std::string ListStatusText(int rows, const ListTypeCounts& counts, int selected);

// The find bar's count: "" without a find text, "no match" when no name
// contains it, "n of N" with the current row the n-th of the N matches, and
// "N matches" while no match is the current row.
std::string FindCountText(bool hasText, int matches, int current);

// Enter with several rows selected edits the first of them; the status bar says so.
std::string EnterEditsFirstNote(int selected);

// The question "Remove Programs From Group" asks before it empties a group.
std::string RemoveFromGroupQuestion(const std::string& groupName, int programs);

// The names of rows (list rows, in the given order), one a line, for the clipboard.
std::string RowNamesText(const ProgramListModel& list, const std::vector<int>& rows);

}  // namespace cf
