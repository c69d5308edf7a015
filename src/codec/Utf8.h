#pragma once

#include <string>
#include <string_view>

namespace cf {

// Strict UTF-8 -> UTF-16 (characters beyond U+FFFF as surrogate pairs). False,
// leaving out partly filled, for truncated, overlong or surrogate sequences and for
// code points beyond U+10FFFF.
bool Utf8ToUtf16(std::string_view in, std::u16string& out);

// UTF-16 -> UTF-8, appended to out. An unpaired surrogate becomes U+FFFD.
void Utf16ToUtf8(std::u16string_view in, std::string& out);

// text cut after at most maxChars characters and maxBytes bytes, never inside
// a UTF-8 sequence.
std::string CutUtf8(std::string_view text, size_t maxChars, size_t maxBytes);

// The simple one-to-one lower case of the capitals of ASCII, Latin-1, Latin
// Extended-A, Greek and Cyrillic (the scripts receivers' lists use); every
// other character as it is.
char32_t FoldLetterCase(char32_t c);

}  // namespace cf
