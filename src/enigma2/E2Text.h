#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf::e2 {

// Why a settings file could not be read: the file, the 1-based line (0 when the
// whole file is meant) and what is wrong there.
struct ReadError {
    std::string file;
    int line = 0;
    std::string what;
    // "FILE, line N: WHAT" (or "FILE: WHAT").
    std::string Text() const;
};

// Walks a text line by line; LF or CR LF end a line, the last one may lack it.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_rest(text) {}
    // The next line without its ending; false at the end of the text.
    bool Next(std::string_view& line);
    // Number of the line Next returned last (1-based).
    int Number() const { return m_number; }

private:
    std::string_view m_rest;
    int m_number = 0;
};

// Splits at every separator; n fields for n - 1 separators.
std::vector<std::string_view> Split(std::string_view text, char separator);

std::string_view Trim(std::string_view text);

// Whole-text numbers: hexadecimal without prefix, or decimal with an optional
// minus sign. Empty for anything else or a value out of range.
std::optional<uint32_t> ParseHex(std::string_view text);
std::optional<int64_t> ParseDecimal(std::string_view text);

}  // namespace cf::e2
