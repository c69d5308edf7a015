#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

// Names are stored as UTF-16 big-endian in visual order, Arabic letters in
// their presentation forms. The editor's text is UTF-8. The codec keeps no
// shared state: conversions may run on any thread.

// Text -> n stored bytes (zero-filled first). False when n < 2, the text is not
// valid UTF-8, or it does not fit in (n-2)/2 code units.
bool EncodeName(uint8_t* field, std::string_view text, size_t n);

// n stored bytes -> text. False when n < 2 or n >= 64, or nothing converted.
bool DecodeName(std::string& text, const uint8_t* field, size_t n);

// Logical order -> stored form (shaped, right-to-left runs reversed), in place;
// the result may be shorter than the input.
void ShapeArabic(std::u16string& text);
// Stored form -> logical order, in place.
void UnshapeArabic(std::u16string& text);

}  // namespace cf
