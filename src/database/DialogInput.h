#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cf {

// What the edit dialogs share: reading the text of their edits as numbers the
// way a dialog framework's data exchange does, the refusal messages for text
// that is not a number, and their drop-down lists as (text, stored value) pairs.

inline constexpr const char* kMsgEnterInteger = "Please enter an integer.";
inline constexpr const char* kMsgEnterUnsigned = "Please enter an integer of 0 or more.";
inline constexpr const char* kMsgEnterNumber = "Please enter a number.";
// The satellite or TP node an edit dialog works on has no parent tree item.
inline constexpr const char* kMsgNoParentItem = "nItemFather = NULL";
// Format of the refusal of a name longer than the edit allows.
inline constexpr const char* kMsgMaxCharsFormat = "Enter no more than %d characters.";

// The longest satellite or program name, in characters.
constexpr int kMaxNameChars = 17;

// One entry of a drop-down list: its text and the number stored for it.
struct ChoiceEntry {
    const char* text;
    uint32_t value;
};

// Outcome of a dialog's checks on OK: ok, or the control (by id) that gets the
// focus with its text selected (0 for none).
struct FormCheck {
    bool ok = false;
    int focus = 0;
};

// Whether an edit dialog creates a node or edits one.
enum class NodeDialogMode { Add = 0, Edit = 1 };

// A signed 32-bit decimal integer with optional blanks around it and an
// optional sign; none for anything else (empty, other characters, overflow).
std::optional<int32_t> ParseIntegerText(std::string_view text);
// The same, refusing negative numbers.
std::optional<int32_t> ParseUnsignedText(std::string_view text);
// A finite decimal number ("13", "13.0", " 1e1 "); none for anything else.
std::optional<double> ParseDecimalText(std::string_view text);

// Decimal text of a number, as the edits show it.
std::string IntegerText(int64_t value);

// Index of the entry whose value equals value, or -1.
int ChoiceIndexOf(std::span<const ChoiceEntry> entries, uint32_t value);

// Characters (code points) of UTF-8 text.
size_t NameCharCount(std::string_view utf8);
// The refusal of a name longer than maxChars characters.
std::string MaxCharsMessage(int maxChars);
// What a name edit limited to room bytes says about used bytes of its text:
// "12 of 17 bytes", and that it is full once nothing more fits.
std::string BytesUsedText(size_t used, size_t room);

}  // namespace cf
