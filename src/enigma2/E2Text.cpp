/*
 * Text helpers the Enigma2 readers share: error messages, walking lines and splitting fields as
 * string_views into the caller's text, trimming, and whole-string number parsing with
 * std::from_chars. The returned views point into the given text, so that text must outlive them.
 */
#include "E2Text.h"

#include <charconv>

namespace cf::e2 {

std::string ReadError::Text() const {
    // A line of 0 or less refers to the whole file.
    if (line <= 0) return file + ": " + what;
    return file + ", line " + std::to_string(line) + ": " + what;
}

bool LineReader::Next(std::string_view& line) {
    // Once the text is used up there is no further line, so "a\nb\n" gives "a" and "b" and no
    // empty third line.
    if (m_rest.empty()) return false;
    const size_t lf = m_rest.find('\n');
    line = m_rest.substr(0, lf);
    // Without a further LF, the last line takes the rest of the text.
    m_rest.remove_prefix(lf == std::string_view::npos ? m_rest.size() : lf + 1);
    // Only one trailing CR is removed, which handles CR LF endings.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++m_number;
    return true;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t at = text.find(separator);
        // Each separator ends a field, so "a::b" gives "a", "" and "b", and an empty text gives
        // one empty field.
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + 1);
    }
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

namespace {

// The whole text as a number of type T in base; empty when any of it is not.
template <typename T>
std::optional<T> ParseWhole(std::string_view text, int base) {
    T value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // A value too large for T fails through ec, and trailing text such as "12x" fails because ptr
    // stops before end.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

}  // namespace

std::optional<uint32_t> ParseHex(std::string_view text) { return ParseWhole<uint32_t>(text, 16); }

std::optional<int64_t> ParseDecimal(std::string_view text) { return ParseWhole<int64_t>(text, 10); }

}  // namespace cf::e2
