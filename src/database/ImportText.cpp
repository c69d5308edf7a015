#include "ImportText.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ChannelDatabase.h"

namespace cf {

namespace {

// Length of the valid UTF-8 sequence at the start of s, or 0 when s does not
// start with one (stray continuation byte, overlong form, surrogate, beyond U+10FFFF
// or truncated).
size_t ValidSequenceLength(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length = 0;
    uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07;
    } else {
        return 0;
    }
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i) & 0x3F);
    }
    const uint32_t minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

bool IsContinuation(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }

// True when s is the start of a multi-byte sequence that ends before its last
// continuation byte: a lead byte and only continuation bytes, too few of them.
bool IsCutSequence(std::string_view s) {
    const uint8_t lead = static_cast<uint8_t>(s[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || s.size() >= length || lead > 0xF4) return false;
    return std::all_of(s.begin() + 1, s.end(), IsContinuation);
}

// UTF-16 code units of the code point whose UTF-8 lead byte is c.
size_t Utf16Units(char c) { return static_cast<uint8_t>(c) >= 0xF0 ? 2 : 1; }

// The longest prefix of valid UTF-8 text that fits maxUnits UTF-16 code units;
// units receives its length in units.
std::string_view CutToUnits(std::string_view utf8, size_t maxUnits, size_t& units) {
    units = 0;
    size_t end = 0;
    while (end < utf8.size()) {
        const size_t add = Utf16Units(utf8[end]);
        if (units + add > maxUnits) break;
        units += add;
        ++end;
        while (end < utf8.size() && IsContinuation(utf8[end])) ++end;
    }
    return utf8.substr(0, end);
}

const NodeField* DeclaredField(const ChannelDatabase& db, int kind, int index) {
    const FieldList* list = db.Schema().GetFieldList(kind, true);
    if (!list || index < 0 || index >= static_cast<int>(list->size())) return nullptr;
    return &(*list)[static_cast<size_t>(index)];
}

}  // namespace

int FieldIndexCache::operator()(int kind, const char* name) {
    if (kind < 0 || kind > 2) return -1;
    auto [entry, added] = m_byKind[static_cast<size_t>(kind)].try_emplace(name, -1);
    if (added) entry->second = m_db.FieldIndexByName(kind, name, true);
    return entry->second;
}

namespace {

// Copies the valid UTF-8 sequences of bytes; every other byte goes to
// onInvalid(rest, out), which appends what stands for it and returns false to
// end the text there.
template <typename OnInvalid>
std::string CopyValidUtf8(std::string_view bytes, OnInvalid onInvalid) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t length = ValidSequenceLength(bytes.substr(i));
        if (length) {
            out.append(bytes.substr(i, length));
            i += length;
            continue;
        }
        if (!onInvalid(bytes.substr(i), out)) break;
        ++i;
    }
    return out;
}

}  // namespace

std::string SingleByteTextToUtf8(std::string_view bytes) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
        return std::string(bytes);
    return CopyValidUtf8(bytes, [](std::string_view rest, std::string& out) {
        const uint8_t latin1 = static_cast<uint8_t>(rest[0]);
        out.push_back(static_cast<char>(0xC0 | (latin1 >> 6)));
        out.push_back(static_cast<char>(0x80 | (latin1 & 0x3F)));
        return true;
    });
}

std::string Utf8TextToUtf8(std::string_view bytes) {
    const std::string_view text = bytes.substr(0, bytes.find('\0'));
    return CopyValidUtf8(text, [](std::string_view rest, std::string& out) {
        if (IsCutSequence(rest)) return false;
        out.append("\xEF\xBF\xBD");
        return true;
    });
}

size_t CodePointCount(std::string_view utf8) {
    size_t count = 0;
    for (char c : utf8) count += !IsContinuation(c);
    return count;
}

std::string WriteNodeName(ChannelDatabase& db, int kind, int slot, int nameField, int lenField,
                          std::string_view utf8) {
    utf8 = utf8.substr(0, utf8.find('\0'));
    const NodeField* field = DeclaredField(db, kind, nameField);
    // A stored name needs a terminating unit; whatever does not fit is cut off
    // rather than losing the whole name.
    size_t maxUnits = SIZE_MAX;
    size_t fieldBytes = SIZE_MAX;
    if (field && field->kind == FieldKind::String) {
        fieldBytes = field->totalBits / 8;
        maxUnits = fieldBytes >= 2 ? (fieldBytes - 2) / 2 : 0;
    }
    size_t units = 0;
    std::string_view written = CutToUnits(utf8, maxUnits, units);
    if (field) db.SetNodeData(kind, slot, nameField, written, true);
    if (lenField >= 0)
        db.SetNodeData(kind, slot, lenField, std::to_string(std::min(2 * units, fieldBytes)), true);
    return std::string(written);
}

}  // namespace cf
