#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cf {

class ChannelDatabase;

// Text of the imported list files, which hold single-byte text: every valid
// UTF-8 sequence is kept, every other byte is taken as Latin-1 (so a name
// written in a Western code page keeps its accented letters).
std::string SingleByteTextToUtf8(std::string_view bytes);

// Number of code points of valid UTF-8 text.
size_t CodePointCount(std::string_view utf8);

// Writes a name into the String field nameField (declaration order) of a node
// and twice its UTF-16 length into lenField, at most the field's byte size.
// The text ends at its first NUL and is cut, at a character boundary, to what
// the field holds. Returns the text written. A missing field is skipped.
std::string WriteNodeName(ChannelDatabase& db, int kind, int slot, int nameField, int lenField,
                          std::string_view utf8);

}  // namespace cf
