#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ProgramListModel.h"

namespace cf {

enum class SortField { Name, ServiceId, TpFrequency };

// Three-way comparison of two service names (negative, 0, positive). The
// editor passes a locale-aware, case-insensitive collator; without one,
// DefaultNameCompare is used.
using NameCompare = std::function<int(std::string_view, std::string_view)>;

// Case-insensitive comparison of UTF-8 names by code point, with the letters
// of Latin, Greek and Cyrillic folded to lower case; names equal but for case
// compare by their bytes, so the order is total.
int DefaultNameCompare(std::string_view a, std::string_view b);

struct SortOrder {
    SortField key = SortField::Name;
    bool descending = false;
    NameCompare compare;  // for SortField::Name; empty: DefaultNameCompare
};

// The rows SortRows would sort: rows itself when it names two or more rows
// of the list, otherwise every row of the list's node.
std::vector<int> RowsToSort(const ProgramListModel& list, const std::vector<int>& rows);

// Sorts the programs of RowsToSort(rows) among their own slots (hidden and
// deleted slots stay where they are) by order.key; equal keys keep their
// order. The service ID is the "Service ID" field, the TP frequency the "frq"
// of the program's TP (programs without either sort last ascending). Refills
// the list and selects the sorted rows when a selection was sorted. Empty
// result when the order did not change.
ListEdit SortRows(ProgramListModel& list, const std::vector<int>& rows, const SortOrder& order);

// The sort's menu text and step name: "Sort by Name", "Sort by Service ID",
// "Sort by TP Frequency", with " (Descending)" when descending.
std::string SortName(const SortOrder& order);

}  // namespace cf
