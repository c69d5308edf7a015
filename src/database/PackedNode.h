#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "NodeSchema.h"

namespace cf {

// A node's identity and links in one word: sat_id in bits 20-27, tp_id in
// 10-19, prog_id in 0-9. An entry whose top byte is 0xFF is deleted.
constexpr uint32_t MakeNodeId(uint32_t satId, uint32_t tpId, uint32_t progId) {
    return (satId << 20) | (tpId << 10) | progId;
}
constexpr uint32_t NodeIdSat(uint32_t id) { return (id >> 20) & 0xFF; }
constexpr uint32_t NodeIdTp(uint32_t id) { return (id >> 10) & 0x3FF; }
constexpr uint32_t NodeIdProg(uint32_t id) { return id & 0x3FF; }

// The longest stored record: 4 id bytes and a length byte that counts up to 255.
constexpr size_t kMaxPackedRecord = 4 + 255;

// Index-table type an id belongs to: 2 satellite, 1 TP, 0 program, -1 invalid.
int ClassifyNodeId(uint32_t id);

// Stored record -> template layout. src has srcAvail readable bytes, dest
// destAvail writable bytes (at least the kind's record size). False when the
// kind has no layout or the stored record does not fit either buffer.
bool UnpackNode(const NodeSchema& schema, int kind, uint8_t* dest, size_t destAvail,
                const uint8_t* src, size_t srcAvail);

// Template layout -> stored record; returns the record's total length, 0 when
// the kind has no layout or destAvail is too small.
size_t PackNode(const NodeSchema& schema, int kind, uint8_t* dest, size_t destAvail,
                const uint8_t* src, size_t srcAvail);

// How the stored record of a kind maps onto its template: worked out once by
// PackedLayoutOf and reused for a run of records, as the loaders and savers do.
struct CountedGroup {
    const NodeField* count = nullptr;  // the 16-bit count or length field
    size_t elementBytes = 1;           // bytes per counted element in one array
    size_t arrays = 1;                 // arrays that share the count
    size_t dataOffset = 0;             // template byte offset of the first array
    size_t arrayBytes = 0;             // template bytes of one array
};

struct PackedLayout {
    bool valid = false;
    size_t recordSize = 0;  // the kind's template size
    size_t fixedStart = 0;  // template offset of the fixed part
    size_t fixedBytes = 0;
    int satId = -1, tpId = -1, progId = -1;
    std::vector<CountedGroup> groups;
};

// The layout of kind; invalid when the kind has no field list. It points into
// schema and is valid only while schema is unchanged.
PackedLayout PackedLayoutOf(const NodeSchema& schema, int kind);

// UnpackNode and PackNode with a layout from PackedLayoutOf(schema, kind).
bool UnpackNode(const NodeSchema& schema, const PackedLayout& layout, int kind, uint8_t* dest,
                size_t destAvail, const uint8_t* src, size_t srcAvail);
size_t PackNode(const NodeSchema& schema, const PackedLayout& layout, int kind, uint8_t* dest,
                size_t destAvail, const uint8_t* src, size_t srcAvail);

}  // namespace cf
