#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "NodeSchema.h"

namespace cf {

// Reading and writing one field of a packed record as text.
// Records are 32-bit little-endian words; a field is read and written through
// its first word only. "avail" is the number of bytes the caller's storage
// provides from the record's start (including any bytes past the record that
// a trailing partial word reaches); nothing outside it is ever touched.

// True when every byte that an access to field touches lies within avail bytes.
bool FieldFits(const NodeField& field, size_t avail);

// Number value as the accessors see it (no range check: call FieldFits first).
uint32_t ReadNumberField(const NodeField& field, const uint8_t* record);
void WriteNumberField(const NodeField& field, uint8_t* record, uint32_t value);

// Node-accessor forms: Number as "%d", String decoded, Array element
// elementIndex as signed "%d" (an index beyond the array reads nothing and
// returns false). Returns false only when the field cannot be located.
bool ReadNodeFieldText(const NodeField& field, const uint8_t* record, size_t avail,
                       int elementIndex, std::string& text);
// Number and Array (element 0) from TextToNumber, String encoded.
bool WriteNodeFieldText(const NodeField& field, uint8_t* record, size_t avail,
                        std::string_view text);

// Record accessors on the declaration-order list of kind (0 to 3). An Array
// reads as its raw bytes (the string holds them all, zero bytes included) and is
// written from the given bytes, zero-filled when the given bytes are shorter.
// Return 1 when the field was located, else 0.
int GetRecordField(const NodeSchema& schema, int kind, const uint8_t* record, size_t avail,
                   int fieldIndex, std::string& text);
int SetRecordField(const NodeSchema& schema, int kind, uint8_t* record, size_t avail,
                   int fieldIndex, std::string_view text);

// ParseNumber of the text; 0 when the text is missing.
inline uint32_t TextToNumber(std::string_view text) { return ParseNumber(text); }

}  // namespace cf
