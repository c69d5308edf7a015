/*
 * Reads and writes comma-separated text. CsvReader scans the text once, cell by cell, reusing one
 * CsvRow and handing each finished record to the sink; a false from the sink or a syntax error
 * stops the scan, and the error holds the line and the cell number. ParseCsv collects the rows the
 * sink receives, while AppendCsvCell and AppendCsvRow write fields back, quoting only fields that
 * hold edge spaces, commas, quotes or line breaks.
 */
#include "Csv.h"

#include <algorithm>

namespace cf {

namespace {

class CsvReader {
public:
    // The reader keeps references to the error and the sink, so both must outlive Run().
    CsvReader(std::string_view text, CsvError& error, const CsvRowSink& sink)
        : m_text(text), m_error(error), m_sink(sink) {}

    bool Run();

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    bool AtLineEnd() const { return !AtEnd() && (Peek() == '\n' || Peek() == '\r'); }
    void SkipLineEnd();
    // The next cell of the record, empty; the strings of the last record are
    // used again, so that reading allocates next to nothing.
    std::string& NextCell();
    bool ReadQuoted(std::string& cell);
    bool ReadPlain(std::string& cell);
    // The column is the number of cells opened in the record, which is the 1-based cell being
    // read, e.g. 2 for a fault in the second field.
    bool Fail(size_t line, const char* message) {
        m_error = {line, m_count, message};
        return false;
    }
    bool EndRow();

    std::string_view m_text;
    CsvError& m_error;
    const CsvRowSink& m_sink;
    size_t m_pos = 0;
    size_t m_line = 1;
    CsvRow m_row;
    size_t m_count = 0;  // cells of the record so far
    bool m_rowHasQuote = false;
};

void CsvReader::SkipLineEnd() {
    // CRLF, a lone LF and a lone CR each end one line, so a CRLF counts once.
    if (Peek() == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') ++m_pos;
    ++m_pos;
    ++m_line;
}

std::string& CsvReader::NextCell() {
    // Grows the row only when this record has more cells than the vector holds; otherwise an old
    // string is cleared and its capacity reused.
    if (m_count == m_row.cells.size()) m_row.cells.emplace_back();
    std::string& cell = m_row.cells[m_count++];
    cell.clear();
    return cell;
}

bool CsvReader::ReadQuoted(std::string& cell) {
    const size_t start = m_line;
    ++m_pos;
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '"') {
            // A doubled quote inside a quoted field stands for one literal quote.
            if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                cell.push_back('"');
                m_pos += 2;
                continue;
            }
            ++m_pos;
            if (!AtEnd() && Peek() != ',' && !AtLineEnd())
                return Fail(m_line, "text after the closing quote of a field");
            return true;
        }
        // Line breaks inside quotes stay in the cell but are still counted, a CRLF once at its LF,
        // so later errors name the right line.
        if (c == '\n' || (c == '\r' && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')))
            ++m_line;
        cell.push_back(c);
        ++m_pos;
    }
    // Reported at the line where the field opened.
    return Fail(start, "a quoted field does not end");
}

bool CsvReader::ReadPlain(std::string& cell) {
    const size_t start = m_pos;
    for (; !AtEnd(); ++m_pos) {
        const char c = Peek();
        if (c == ',' || c == '\n' || c == '\r') break;
        if (c == '"') return Fail(m_line, "a quote inside a field that does not start with one");
    }
    cell.assign(m_text.data() + start, m_pos - start);
    return true;
}

bool CsvReader::EndRow() {
    // A line with nothing on it yields one empty unquoted cell and is skipped; a line holding only
    // "" is kept as a row with one empty cell.
    const bool blank = m_count == 1 && m_row.cells[0].empty() && !m_rowHasQuote;
    // Drops cells left over from a longer earlier record, so the sink sees only this record's
    // cells.
    m_row.cells.resize(m_count);
    m_count = 0;
    m_rowHasQuote = false;
    return blank || m_sink(m_row);
}

bool CsvReader::Run() {
    // A UTF-8 byte-order mark at the start is skipped.
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    while (!AtEnd()) {
        // row.line is the line where the record starts, even when quoted fields span several
        // lines.
        if (m_count == 0) m_row.line = m_line;
        const bool quoted = Peek() == '"';
        m_rowHasQuote |= quoted;
        std::string& cell = NextCell();
        if (!(quoted ? ReadQuoted(cell) : ReadPlain(cell))) return false;
        if (AtEnd()) break;
        if (Peek() == ',') {
            ++m_pos;
            // A comma at the very end still opens one last, empty field.
            if (AtEnd() || AtLineEnd()) NextCell();
            if (AtEnd()) break;
            if (!AtLineEnd()) continue;
        }
        SkipLineEnd();
        if (!EndRow()) return false;
    }
    // A last record without a line end is still delivered; m_count is 0 when the text ended with
    // one.
    return m_count == 0 || EndRow();
}

bool NeedsQuotes(std::string_view field) {
    // Edge spaces, commas, quotes and line breaks force quotes; anything else is written bare.
    if (!field.empty() && (field.front() == ' ' || field.back() == ' ')) return true;
    for (const char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    return false;
}

}  // namespace

std::string CsvErrorText(const CsvError& error) {
    if (error.line == 0) return error.message;
    std::string text = "line " + std::to_string(error.line);
    if (error.column) text += ", column " + std::to_string(error.column);
    return text + ": " + error.message;
}

bool ForEachCsvRow(std::string_view text, CsvError& error, const CsvRowSink& sink) {
    return CsvReader(text, error, sink).Run();
}

bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error) {
    rows.clear();
    // One row per newline plus one, as a capacity guess; quoted line breaks make it too high,
    // which only costs memory.
    rows.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    return ForEachCsvRow(text, error, [&](CsvRow& row) {
        rows.push_back(std::move(row));
        return true;
    });
}

void AppendCsvCell(std::string& out, std::string_view cell) {
    if (!NeedsQuotes(cell)) {
        out += cell;
        return;
    }
    out.push_back('"');
    for (char c : cell) {
        // Each quote is doubled, so a"b is written as "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendCsvRow(std::string& out, const std::vector<std::string>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) out.push_back(',');
        AppendCsvCell(out, cells[i]);
    }
    // Every row ends in CRLF, the last one too.
    out += "\r\n";
}

}  // namespace cf
