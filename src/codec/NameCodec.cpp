#include "NameCodec.h"

#include <cstring>

#include "ByteIo.h"
#include "Utf8.h"

namespace cf {
namespace {

// Stored units up to the first zero unit. Only whole units count: the last
// byte of a field of odd size belongs to no unit and is never read.
std::u16string LoadUnits(const uint8_t* field, size_t n) {
    ByteReader reader(field, n);
    std::u16string units;
    uint16_t unit = 0;
    while (reader.u16be(unit) && unit != 0) units.push_back(static_cast<char16_t>(unit));
    return units;
}

void StoreUnits(uint8_t* field, std::u16string_view units) {
    for (size_t i = 0; i < units.size(); ++i) {
        field[2 * i] = static_cast<uint8_t>(units[i] >> 8);
        field[2 * i + 1] = static_cast<uint8_t>(units[i]);
    }
}

// The common case of a name in plain ASCII, read without the unshaping and
// UTF-16 round it does not need: its first line (up to a CR LF) as it stands.
// False, text cleared, for a name with any other unit, and for one made of
// blanks only (a neutral run, which the unshaping turns round).
bool DecodeAsciiName(std::string& text, const uint8_t* field, size_t n) {
    bool printable = false;
    for (size_t i = 0; i + 1 < n; i += 2) {
        if (field[i] != 0 || field[i + 1] >= 0x80) {
            text.clear();
            return false;
        }
        const char c = static_cast<char>(field[i + 1]);
        if (c == 0) break;
        if (c == '\r' && i + 3 < n && field[i + 2] == 0 && field[i + 3] == '\n') break;
        printable = printable || (c != ' ' && c != '\t');
        text.push_back(c);
    }
    if (!printable) text.clear();
    return printable;
}

}  // namespace

bool EncodeName(uint8_t* field, std::string_view text, size_t n) {
    if (field == nullptr || n < 2) return false;
    std::memset(field, 0, n);
    // Callers hand over C-style names; a NUL ends the name, as it would on the
    // receiver, rather than storing a zero unit in the middle of the field.
    text = text.substr(0, text.find('\0'));
    std::u16string units;
    if (!Utf8ToUtf16(text, units) || units.size() > (n - 2) / 2) return false;
    ShapeArabic(units);  // never longer than its input, so it still fits
    StoreUnits(field, units);
    return true;
}

bool DecodeName(std::string& text, const uint8_t* field, size_t n) {
    text.clear();
    if (field == nullptr || n < 2 || n >= kNameDecodeLimit) return false;
    if (DecodeAsciiName(text, field, n)) return true;
    std::u16string units = LoadUnits(field, n);
    UnshapeArabic(units);
    Utf16ToUtf8(units, text);
    return true;
}

}  // namespace cf
