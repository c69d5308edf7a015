#include "FieldAccess.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ByteIo.h"
#include "NameCodec.h"

namespace cf {

namespace {

// Byte where a Number's word starts.
uint64_t WordStart(const NodeField& f) { return 4 * uint64_t(f.wordIndex); }

// Byte where a String's bytes start: the first whole byte at or after the bit offset.
uint64_t StringStart(const NodeField& f) { return WordStart(f) + (f.bitOffset + 7) / 8; }

// Byte where an Array's bytes start: the byte that holds the first bit.
uint64_t ArrayStart(const NodeField& f) { return WordStart(f) + f.bitOffset / 8; }

uint64_t FieldBytes(const NodeField& f) { return f.totalBits / 8; }

bool IsElementWidth(uint32_t width) { return width == 8 || width == 16 || width == 32; }

// Widths of 32 and more (a parser takes "UINT8 x:40" as written) use the whole word.
uint32_t WidthMask(uint32_t width) { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }

// "%d" of a 32-bit value, without touching the heap (the text fits the
// string's own small buffer).
void SetDecimal(std::string& text, int32_t value) {
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    text.assign(buf, size_t(end - buf));
}

// Cuts UTF-8 text after count characters (never inside a sequence).
void CutAfterCharacters(std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (chars == count) {
            text.resize(i);
            return;
        }
        ++chars;
    }
}

int32_t ReadElement(const uint8_t* p, uint32_t width) {
    switch (width) {
        case 8:
            return static_cast<int8_t>(p[0]);
        case 16:
            return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
        default:
            return static_cast<int32_t>(LoadU32le(p));
    }
}

void WriteElement(uint8_t* p, uint32_t width, uint32_t value) {
    for (uint32_t i = 0; i < width / 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

void ReadString(const NodeField& f, const uint8_t* record, std::string& text) {
    // A name that cannot be converted reads as empty text; the field was still found.
    if (!DecodeName(text, record + StringStart(f), FieldBytes(f))) text.clear();
    CutAfterCharacters(text, f.totalBits / 16);
}

const NodeField* RecordField(const NodeSchema& schema, int kind, int fieldIndex) {
    const FieldList* list = schema.GetFieldList(kind, true);
    if (!list || fieldIndex < 0 || size_t(fieldIndex) >= list->size()) return nullptr;
    const NodeField& f = (*list)[size_t(fieldIndex)];
    return f.IsEmpty() ? nullptr : &f;
}

}  // namespace

bool FieldFits(const NodeField& field, size_t avail) {
    if (field.IsEmpty() || field.bitOffset > 31) return false;
    uint64_t start, end;
    switch (field.kind) {
        case FieldKind::Number:
            start = WordStart(field);
            end = start + 4;
            break;
        case FieldKind::String:
            start = StringStart(field);
            end = start + FieldBytes(field);
            break;
        case FieldKind::Array:
            start = ArrayStart(field);
            end = start + FieldBytes(field);
            break;
        default:
            return false;
    }
    return end <= avail;
}

uint32_t ReadNumberField(const NodeField& field, const uint8_t* record) {
    const uint32_t w = LoadU32le(record + WordStart(field));
    if (field.width >= 32) return w;
    // A field that crosses into the next word is read within its first word only.
    return (w >> field.bitOffset) & WidthMask(field.width);
}

void WriteNumberField(const NodeField& field, uint8_t* record, uint32_t value) {
    uint8_t* p = record + WordStart(field);
    if (field.width >= 32) {
        StoreU32le(p, value);
        return;
    }
    const uint32_t mask = WidthMask(field.width);
    const uint32_t inWord = mask << field.bitOffset;  // bits beyond the word drop out
    const uint32_t w = LoadU32le(p);
    StoreU32le(p, (w & ~inWord) | ((value & mask) << field.bitOffset));
}

bool ReadNodeFieldText(const NodeField& field, const uint8_t* record, size_t avail,
                       int elementIndex, std::string& text) {
    if (!record || !FieldFits(field, avail)) return false;
    switch (field.kind) {
        case FieldKind::Number:
            SetDecimal(text, static_cast<int32_t>(ReadNumberField(field, record)));
            return true;
        case FieldKind::String:
            ReadString(field, record, text);
            return true;
        case FieldKind::Array: {
            if (!IsElementWidth(field.width)) {
                text.clear();  // elements of other widths are not read
                return true;
            }
            const uint64_t count = field.totalBits / field.width;
            // An element the array does not have is never read.
            if (elementIndex < 0 || uint64_t(elementIndex) >= count) return false;
            const uint8_t* p = record + ArrayStart(field) + uint64_t(elementIndex) * (field.width / 8);
            SetDecimal(text, ReadElement(p, field.width));
            return true;
        }
    }
    return false;
}

bool WriteNodeFieldText(const NodeField& field, uint8_t* record, size_t avail,
                        std::string_view text) {
    if (!record || !FieldFits(field, avail)) return false;
    switch (field.kind) {
        case FieldKind::Number:
            WriteNumberField(field, record, TextToNumber(text));
            return true;
        case FieldKind::String:
            // A name the codec refuses leaves the result at 1, as the field was found.
            EncodeName(record + StringStart(field), text, FieldBytes(field));
            return true;
        case FieldKind::Array:
            // Only element 0 is written; an array narrower than one element is left alone.
            if (IsElementWidth(field.width) && field.totalBits >= field.width)
                WriteElement(record + ArrayStart(field), field.width, TextToNumber(text));
            return true;
    }
    return false;
}

int GetRecordField(const NodeSchema& schema, int kind, const uint8_t* record, size_t avail,
                   int fieldIndex, std::string& text) {
    const NodeField* f = RecordField(schema, kind, fieldIndex);
    if (!f || !record || !FieldFits(*f, avail)) return 0;
    switch (f->kind) {
        case FieldKind::Number:
            SetDecimal(text, static_cast<int32_t>(ReadNumberField(*f, record)));
            return 1;
        case FieldKind::String:
            ReadString(*f, record, text);
            return 1;
        case FieldKind::Array:
            text.assign(reinterpret_cast<const char*>(record + ArrayStart(*f)), FieldBytes(*f));
            return 1;
    }
    return 0;
}

int SetRecordField(const NodeSchema& schema, int kind, uint8_t* record, size_t avail,
                   int fieldIndex, std::string_view text) {
    const NodeField* f = RecordField(schema, kind, fieldIndex);
    if (!f || !record || !FieldFits(*f, avail)) return 0;
    if (f->kind != FieldKind::Array) return WriteNodeFieldText(*f, record, avail, text) ? 1 : 0;
    // The given bytes are read only up to their own length; the rest of the
    // field is zero-filled.
    uint8_t* p = record + ArrayStart(*f);
    const size_t n = FieldBytes(*f);
    const size_t copied = std::min(n, text.size());
    if (copied) std::memcpy(p, text.data(), copied);
    std::memset(p + copied, 0, n - copied);
    return 1;
}

}  // namespace cf
