#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Csv.h"

namespace cf {

class ChannelDatabase;

// The program list as a spreadsheet: a header row, then one row per live
// program in program order. Columns: "satellite" (the satellite's name),
// "sat_orbit", "frq", "pol", "sym" (its satellite's and TP's), then every
// program field of the template in declaration order, headed by its name.
// Numbers are unsigned decimals, names decoded text, arrays their elements as
// decimals separated by blanks. A value the program's satellite or TP lacks is
// an empty cell.
std::string ExportCsv(const ChannelDatabase& db);

struct CsvApplyOptions {
    // Programs without a row are deleted (else they follow the listed ones).
    bool deleteMissing = false;
};

struct CsvApplyResult {
    bool ok = false;
    CsvError error;  // when !ok
    size_t rows = 0;
    size_t valuesChanged = 0;  // cells written (a name with its length counts once)
    size_t programsMoved = 0;  // programs whose place in the order changed
    size_t programsDeleted = 0;
};

// "120 rows, 3 values changed, 2 programs moved, 0 deleted"
std::string CsvApplySummaryText(const CsvApplyResult& result);

// Applies an exported (and edited) list to db. Rows are found by their sat_id,
// tp_id and prog_id; every other cell that differs from db is written (names
// through the codec with their length field, numbers checked against their
// field's width; satellite and TP columns go to the program's satellite and
// TP); the program order follows the rows, programs without a row keep their
// order after them. A name's length column follows its name and cannot be set
// on its own. All or nothing: on the first fault (CSV syntax, a missing key
// column, an unknown column or key, a value that does not fit, a new name with a
// control character, a row given twice, two rows that give one satellite or TP
// different values, even when one of them keeps db's value) db is left as it
// was and error names the line and the column. A db in which two programs
// share sat_id, tp_id and prog_id takes no rows: error (line 0) names the ids.
CsvApplyResult ApplyCsv(ChannelDatabase& db, std::string_view csv, const CsvApplyOptions& options);

}  // namespace cf
