/*
 * Converts between the editor's UTF-8 text and UTF-16 names, cuts UTF-8 text on character
 * boundaries, and folds letter case. Utf8ToUtf16 decodes each sequence strictly through DecodeUtf8
 * and splits code points above U+FFFF into surrogate pairs. Utf16ToUtf8 joins those pairs again
 * and encodes every code point with AppendUtf8. CutUtf8 steps over whole sequences using only
 * their lead bytes. None of the functions keep state between calls.
 */
#include "Utf8.h"

#include <algorithm>
#include <cstdint>

namespace cf {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Decodes the sequence at in[pos]; returns its length, 0 when malformed.
size_t DecodeUtf8(std::string_view in, size_t pos, char32_t& cp) {
    // Callers must ensure pos < in.size().
    auto lead = static_cast<unsigned char>(in[pos]);
    size_t len;
    char32_t min;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        // The lead byte's low bits start the code point, and min rejects overlong forms. For
        // example, C0 80 decodes to 0, which is below 0x80, so it is refused.
        len = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        // Continuation bytes 80-BF and leads F8-FF cannot start a sequence.
        return 0;
    }
    // A sequence cut short by the end of the text is malformed.
    if (in.size() - pos < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        auto b = static_cast<unsigned char>(in[pos + i]);
        if (!IsContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    // Besides surrogates, anything past U+10FFFF is refused. For example, F4 90 80 80 decodes to
    // 0x110000.
    return (cp < min || cp > 0x10FFFF || surrogate) ? 0 : len;
}

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // For example, U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool Utf8ToUtf16(std::string_view in, std::u16string& out) {
    out.clear();
    for (size_t pos = 0; pos < in.size();) {
        char32_t cp = 0;
        size_t len = DecodeUtf8(in, pos, cp);
        if (len == 0) return false;
        pos += len;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // For example, U+1F600 minus 0x10000 is 0xF600. Its top ten bits (0x3D) give D83D and
            // its low ten bits (0x200) give DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return true;
}

void Utf16ToUtf8(std::u16string_view in, std::string& out) {
    for (size_t i = 0; i < in.size(); ++i) {
        char16_t u = in[i];
        if (IsHighSurrogate(u) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) {
            // This reverses the split above: D83D DE00 gives back 0x1F600.
            char32_t cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            AppendUtf8(cp, out);
            ++i;
        } else if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
            // The stored name is damaged here; show the usual replacement
            // character instead of writing invalid UTF-8 into the editor.
            AppendUtf8(kReplacement, out);
        } else {
            AppendUtf8(u, out);
        }
    }
}

namespace {

// Bytes of the UTF-8 sequence that starts with lead; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
    // Only the lead byte is checked. Leads F8-FF and stray continuation bytes count as one byte
    // each, so damaged text still advances.
    if (lead >= 0xF0 && lead <= 0xF7) return 4;
    if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::string CutUtf8(std::string_view text, size_t maxChars, size_t maxBytes) {
    size_t bytes = 0;
    for (size_t chars = 0; chars < maxChars && bytes < text.size(); ++chars) {
        // min() keeps a sequence cut short at the end of the text within bounds.
        size_t len =
            std::min(SequenceLength(static_cast<unsigned char>(text[bytes])), text.size() - bytes);
        // The cut stops before a sequence that would cross maxBytes. For example, "é" with
        // maxBytes 1 gives an empty string.
        if (bytes + len > maxBytes) break;
        bytes += len;
    }
    return std::string(text.substr(0, bytes));
}

char32_t FoldLetterCase(char32_t c) {
    // The Latin-1 capitals C0-DE map 0x20 higher, except D7, the multiplication sign.
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (c == 0x178) return 0xFF;  // Ÿ: its small letter lies in Latin-1
    if (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        // Latin Extended-A pairs capital/small as even/odd, except 0x139-0x148
        // and 0x179-0x17E, which pair odd/even.
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        // For example, 0x100 gives 0x101 and 0x139 gives 0x13A, while a small letter such as 0x17E
        // is returned as it is.
        if (oddCapitals ? (c & 1) : !(c & 1)) return c + 1;
        return c;
    }
    // Greek capitals 0x391-0x3AB fold 0x20 higher (0x391 gives 0x3B1), with 0x3A2 left as it is.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
    if (c >= 0x410 && c <= 0x42F) return c + 0x20;
    // Cyrillic 0x400-0x40F fold to 0x450-0x45F.
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    return c;
}

}  // namespace cf
