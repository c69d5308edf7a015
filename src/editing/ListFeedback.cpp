/*
 * Builds the program list's user-facing texts: the status line, the find count, notes and
 * questions, and the clipboard text of row names.
 */
#include "ListFeedback.h"

namespace cf {

namespace {

constexpr const char* kServiceNameField = "Service Name";

std::string Plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The column of the program names: "Service Name", else the first field column.
int NameColumn(const ProgramListModel& list) {
    const std::vector<ListColumn>& columns = list.Columns();
    // The loop starts at 1, so column 0 is never taken as the name column. With a single column
    // there is none, and the result is -1.
    for (size_t c = 1; c < columns.size(); ++c)
        if (columns[c].heading == kServiceNameField) return static_cast<int>(c);
    return columns.size() > 1 ? 1 : -1;
}

}  // namespace

std::string ListStatusText(int rows, const ListTypeCounts& counts, int selected) {
    std::string text = Plural(rows, "program", "programs") + " (" + std::to_string(counts.tv) +
                       " TV, " + std::to_string(counts.radio) + " radio)";
    // Nothing is added for zero selected rows: 1 row with 1 TV gives "1 program (1 TV, 0 radio)".
    if (selected > 0) text += ", " + std::to_string(selected) + " selected";
    return text;
}

std::string FindCountText(bool hasText, int matches, int current) {
    if (!hasText) return {};
    if (matches <= 0) return "no match";
    // A current outside 1..matches falls back to the total: 4 matches with current 0 give "4
    // matches".
    if (current < 1 || current > matches) return Plural(matches, "match", "matches");
    return std::to_string(current) + " of " + std::to_string(matches);
}

std::string EnterEditsFirstNote(int selected) {
    return "Editing the first of the " + std::to_string(selected) +
           " selected programs (Enter edits one program at a time).";
}

std::string RemoveFromGroupQuestion(const std::string& groupName, int programs) {
    // One program reads "the program", and 3 read "all 3 programs".
    return "Remove " +
           (programs == 1 ? std::string("the program")
                          : "all " + Plural(programs, "program", "programs")) +
           " from the group \"" + groupName +
           "\"? They stay in the list and in their other groups.";
}

std::string RowNamesText(const ProgramListModel& list, const std::vector<int>& rows) {
    const int column = NameColumn(list);
    std::string text;
    if (column < 0) return text;
    for (int row : rows) {
        // Rows outside the list are skipped, and every name, the last one too, ends with a
        // newline.
        if (row < 0 || row >= list.RowCount()) continue;
        text += list.CellText(row, column);
        text += '\n';
    }
    return text;
}

}  // namespace cf
