/*
 * Reads the text of the dialogs' edits as numbers and builds the texts they show. The parsers trim
 * blanks and drop one leading '+'. They then accept a value only when from_chars consumes the
 * whole rest, so trailing characters or overflow give no value. The other helpers find a drop-down
 * entry by its stored value and word the limits on name length.
 */
#include "DialogInput.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "ImportText.h"

namespace cf {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

// " +42 " gives 42. "+-5" is refused because '-' comes only after '+' was dropped. "2147483648"
// overflows, so from_chars reports an error and there is no value.
std::optional<int32_t> ParseIntegerText(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars takes a leading '-' only; a second sign or a blank after the
    // sign is refused below because the whole text must be consumed.
    if (text.empty() || (text.front() != '-' && (text.front() < '0' || text.front() > '9')))
        return std::nullopt;
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseUnsignedText(std::string_view text) {
    std::optional<int32_t> value = ParseIntegerText(text);
    if (!value || *value < 0) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalText(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    // The general format takes "1e1", "13." and ".5". "inf" and "nan" parse here too but are
    // refused by the isfinite test.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                              std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string IntegerText(int64_t value) { return std::to_string(value); }

// On duplicate values, the first matching entry wins.
int ChoiceIndexOf(std::span<const ChoiceEntry> entries, uint32_t value) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].value == value) return static_cast<int>(i);
    return -1;
}

size_t NameCharCount(std::string_view utf8) { return CodePointCount(utf8); }

// With used 17 and room 17: "17 of 17 bytes: the name is full".
std::string BytesUsedText(size_t used, size_t room) {
    std::string text = std::to_string(used) + " of " + std::to_string(room) + " bytes";
    if (used >= room) text += ": the name is full";
    return text;
}

std::string MaxCharsMessage(int maxChars) {
    char text[64];
    std::snprintf(text, sizeof text, kMsgMaxCharsFormat, maxChars);
    return text;
}

}  // namespace cf
