#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace cf {

class ChannelDatabase;

// Text of the imported list files, which hold single-byte text: every valid
// UTF-8 sequence is kept, every other byte is taken as Latin-1 (so a name
// written in a Western code page keeps its accented letters).
std::string SingleByteTextToUtf8(std::string_view bytes);

// Text of a list file that is written in UTF-8: it ends at its first NUL, a
// sequence that a fixed-width column cut short at the end is dropped, and any
// other byte that is not valid UTF-8 becomes U+FFFD.
std::string Utf8TextToUtf8(std::string_view bytes);

// Number of code points of valid UTF-8 text.
size_t CodePointCount(std::string_view utf8);

// Writes a name into the String field nameField (declaration order) of a node
// and twice its UTF-16 length into lenField, at most the field's byte size.
// The text ends at its first NUL and is cut, at a character boundary, to what
// the field holds. Returns the text written. A missing field is skipped.
std::string WriteNodeName(ChannelDatabase& db, int kind, int slot, int nameField, int lenField,
                          std::string_view utf8);

// Declaration-order field indices of db's template, each name looked up once.
// Names are string literals: the cache is keyed by their address.
class FieldIndexCache {
public:
    explicit FieldIndexCache(const ChannelDatabase& db) : m_db(db) {}
    // -1 when the kind (0 to 2) has no such field.
    int operator()(int kind, const char* name);

private:
    const ChannelDatabase& m_db;
    std::array<std::unordered_map<const char*, int>, 3> m_byKind;
};

}  // namespace cf
