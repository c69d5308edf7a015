#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

// Comma-separated values as RFC 4180 describes them: fields with a comma, a
// quote or a line break are quoted, a quote inside is doubled, records end with
// CR LF (a bare LF is read as well).

struct CsvRow {
    size_t line = 0;  // line of the file where the record starts, from 1
    std::vector<std::string> cells;
};

// Where a text or a value went wrong: line from 1, column (field number) from 1;
// column 0 when the fault is not in one field (the message names it); line 0
// when it is not in the text at all.
struct CsvError {
    size_t line = 0;
    size_t column = 0;
    std::string message;
};

// "line 4, column 2: message" ("line 1: message" without a column, the
// message alone without a line)
std::string CsvErrorText(const CsvError& error);

// Splits text into records. A UTF-8 byte-order mark at the start and lines with
// nothing on them are skipped. False with the place of the first fault: a quote
// inside a field that does not start with one, text after a closing quote, a
// quoted field that never closes.
bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error);

// ParseCsv one record at a time: sink gets each record as it is read and may
// take its cells. When sink returns false the reading stops and ForEachCsvRow
// returns false, error left to sink.
using CsvRowSink = std::function<bool(CsvRow& row)>;
bool ForEachCsvRow(std::string_view text, CsvError& error, const CsvRowSink& sink);

// Appends one record (with its CR LF), quoting the fields that need it.
void AppendCsvRow(std::string& out, const std::vector<std::string>& cells);

// Appends one field, quoted when it needs it (no separator, no line end).
void AppendCsvCell(std::string& out, std::string_view cell);

}  // namespace cf
