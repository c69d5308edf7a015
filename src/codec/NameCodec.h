#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cf {

// Names are stored as UTF-16 big-endian in visual order, Arabic letters in
// their presentation forms. The editor's text is UTF-8. The codec keeps no
// shared state: conversions may run on any thread.

// A String field decodes only when it is shorter than this many bytes.
constexpr size_t kNameDecodeLimit = 64;

// Text -> n stored bytes (zero-filled first). False when n < 2, the text is not
// valid UTF-8, or it does not fit in (n-2)/2 code units. The text ends at its
// first NUL byte, as a stored name ends at its first zero unit.
bool EncodeName(uint8_t* field, std::string_view text, size_t n);

// n stored bytes -> text, cleared first. False when n < 2 or n >= kNameDecodeLimit.
// Unpaired surrogates come out as U+FFFD; a last odd byte belongs to no unit.
bool DecodeName(std::string& text, const uint8_t* field, size_t n);

// Logical order -> stored form (shaped, right-to-left runs reversed), in place;
// the result may be shorter than the input.
void ShapeArabic(std::u16string& text);
// Stored form -> logical order, in place.
void UnshapeArabic(std::u16string& text);

// Receives one diagnostic line, newline included.
using CodecDiagnostic = std::function<void(std::string_view line)>;

// The lam-alef ligature (isolated form) selected by the final form of the alef
// that follows a lam. Any other form yields a space and the line
// "Error Ligature: XXXX\n" (the form in hexadecimal) to diagnostic.
char16_t LamAlefLigature(char16_t alefForm, const CodecDiagnostic& diagnostic);

// The diagnostic output the shaper uses: standard error.
void WriteCodecDiagnostic(std::string_view line);

}  // namespace cf
