#include "Csv.h"

#include <algorithm>

namespace cf {

namespace {

class CsvReader {
public:
    CsvReader(std::string_view text, std::vector<CsvRow>& rows, CsvError& error)
        : m_text(text), m_rows(rows), m_error(error) {}

    bool Run();

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return m_text[m_pos]; }
    bool AtLineEnd() const { return !AtEnd() && (Peek() == '\n' || Peek() == '\r'); }
    void SkipLineEnd();
    bool ReadQuoted(std::string& cell);
    bool ReadPlain(std::string& cell);
    bool Fail(size_t line, const char* message) {
        m_error = {line, m_row.cells.size() + 1, message};
        return false;
    }
    void EndRow();

    std::string_view m_text;
    std::vector<CsvRow>& m_rows;
    CsvError& m_error;
    size_t m_pos = 0;
    size_t m_line = 1;
    CsvRow m_row;
    bool m_rowHasQuote = false;
};

void CsvReader::SkipLineEnd() {
    if (Peek() == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n') ++m_pos;
    ++m_pos;
    ++m_line;
}

bool CsvReader::ReadQuoted(std::string& cell) {
    const size_t start = m_line;
    ++m_pos;
    while (!AtEnd()) {
        const char c = Peek();
        if (c == '"') {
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
        if (c == '\n' || (c == '\r' && !(m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n')))
            ++m_line;
        cell.push_back(c);
        ++m_pos;
    }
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

void CsvReader::EndRow() {
    const bool blank = m_row.cells.size() == 1 && m_row.cells[0].empty() && !m_rowHasQuote;
    const size_t cells = m_row.cells.size();
    if (!blank) m_rows.push_back(std::move(m_row));
    m_row = {};
    m_row.cells.reserve(cells);  // the next record most likely has as many
    m_rowHasQuote = false;
}

bool CsvReader::Run() {
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    while (!AtEnd()) {
        if (m_row.cells.empty()) m_row.line = m_line;
        std::string cell;
        const bool quoted = Peek() == '"';
        m_rowHasQuote |= quoted;
        if (!(quoted ? ReadQuoted(cell) : ReadPlain(cell))) return false;
        m_row.cells.push_back(std::move(cell));
        if (AtEnd()) break;
        if (Peek() == ',') {
            ++m_pos;
            // A comma at the very end still opens one last, empty field.
            if (AtEnd() || AtLineEnd()) m_row.cells.emplace_back();
            if (AtEnd()) break;
            if (!AtLineEnd()) continue;
        }
        SkipLineEnd();
        EndRow();
    }
    if (!m_row.cells.empty()) EndRow();
    return true;
}

bool NeedsQuotes(std::string_view field) {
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

bool ParseCsv(std::string_view text, std::vector<CsvRow>& rows, CsvError& error) {
    rows.clear();
    rows.reserve(size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    return CsvReader(text, rows, error).Run();
}

void AppendCsvCell(std::string& out, std::string_view cell) {
    if (!NeedsQuotes(cell)) {
        out += cell;
        return;
    }
    out.push_back('"');
    for (char c : cell) {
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
    out += "\r\n";
}

}  // namespace cf
