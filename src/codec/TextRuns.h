#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace cf {

// Direction class of a character, for splitting a name into runs.
enum class CharClass : uint8_t { Other = 1, RightToLeft = 2, Neutral = 3 };

// Tab and space are neutral; Arabic (U+0600..U+06FF, U+0750..U+077F), the
// zero width (non-)joiner and the lam-alef ligatures are right-to-left.
CharClass ClassOf(char16_t c);

// Half-open stretch [start, end) of one class.
struct TextRun {
    size_t start;
    size_t end;
    CharClass cls;
};

// Length of the part of text that a name keeps: everything before a carriage
// return that a line feed follows, else the whole text.
size_t FirstLineLength(std::u16string_view text);

// Runs of the first line, in text order, with neutral runs resolved: blanks next
// to a right-to-left run belong to it, other blanks join the text around them;
// a text made only of blanks is one neutral run. Adjacent runs differ in class.
std::vector<TextRun> SplitRuns(std::u16string_view text);

}  // namespace cf
