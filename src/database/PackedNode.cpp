/*
 * Converts a node between the fixed-size template image the editor edits and the compact record
 * stored in a database file. PackedLayoutOf walks the kind's field list once to find the id
 * fields, the run of fixed bytes and each counted group; UnpackNode and PackNode then follow that
 * layout in opposite directions. A stored record is a little-endian id word, a length byte, the
 * fixed bytes as they are, and for each group a count byte followed by only the used elements of
 * its arrays.
 */
#include "PackedNode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ByteIo.h"
#include "FieldAccess.h"

namespace cf {

namespace {

// Template byte where a field starts: word index times four plus whole bytes of the bit offset, so
// word 3, bit 16 gives byte 14.
size_t ByteOffset(const NodeField& f) { return 4 * size_t(f.wordIndex) + f.bitOffset / 8; }

// Each of these names opens a counted group, and the first one met also ends the fixed part of the
// record.
bool IsCountField(const std::string& name) {
    return name == "cas_count" || name == "audio_count" || name == "name_len" ||
           name == "provider_name_len";
}

const NodeField* FieldNamed(const FieldList& list, std::string_view name) {
    int i = FindFieldIndex(&list, name);
    return i < 0 ? nullptr : &list[size_t(i)];
}

// Template bytes of the named field, 0 when absent.
size_t FieldBytes(const NodeField* f) { return f ? f->totalBits / 8 : 0; }

// CAS system ids and audio entries are two bytes each and name texts one byte. Audio has two
// parallel arrays right after its count, each as wide as "audio_lang". A missing data field
// returns false, which leaves the whole layout invalid.
bool AddGroup(const FieldList& list, size_t countIndex, PackedLayout& layout) {
    const NodeField& count = list[countIndex];
    CountedGroup g;
    g.count = &count;
    const NodeField* data = nullptr;
    if (count.name == "cas_count") {
        data = FieldNamed(list, "cas_sysid");
        g.elementBytes = 2;
    } else if (count.name == "audio_count") {
        // Two arrays as wide as "audio_lang" follow the count directly.
        if (countIndex + 1 >= list.size()) return false;
        data = &list[countIndex + 1];
        g.elementBytes = 2;
        g.arrays = 2;
        g.arrayBytes = FieldBytes(FieldNamed(list, "audio_lang"));
    } else if (count.name == "name_len") {
        data = FieldNamed(list, "Service Name");
        if (!data) data = FieldNamed(list, "satname");
    } else {
        data = FieldNamed(list, "service_provider_name");
    }
    if (!data) return false;
    g.dataOffset = ByteOffset(*data);
    if (g.arrays == 1) g.arrayBytes = FieldBytes(data);
    layout.groups.push_back(g);
    return true;
}

}  // namespace

PackedLayout PackedLayoutOf(const NodeSchema& schema, int kind) {
    PackedLayout layout;
    const FieldList* list = schema.GetFieldList(kind, true);
    if (!list || kind < kTpNode || kind > kProgNode) return layout;
    layout.satId = FindFieldIndex(list, "sat_id");
    layout.tpId = FindFieldIndex(list, "tp_id");
    layout.progId = FindFieldIndex(list, "prog_id");
    // Fields before the first count field form the fixed part. The three id fields are not copied
    // there, since the id word carries them, but their 4 bytes each set where the fixed part
    // starts: sat_id and tp_id followed by 40 bits of other fields give fixedStart 8 and
    // fixedBytes 5.
    size_t idBytes = 0, bits = 0, i = 0;
    for (; i < list->size(); ++i) {
        const NodeField& f = (*list)[i];
        if (IsCountField(f.name)) break;
        if (f.name == "sat_id" || f.name == "tp_id" || f.name == "prog_id")
            idBytes += 4;
        else
            bits += f.totalBits;
    }
    layout.fixedStart = idBytes;
    // A fixed part that does not end on a byte boundary copies no bytes at all.
    layout.fixedBytes = bits % 8 == 0 ? bits / 8 : 0;
    for (; i < list->size(); ++i)
        if (IsCountField((*list)[i].name) && !AddGroup(*list, i, layout)) return layout;
    layout.recordSize = schema.RecordSize(kind);
    layout.valid = true;
    return layout;
}

namespace {

// Id fields are Numbers in every sensible template and are then written and
// read directly; any other kind goes through its text form.
bool SetNumber(const NodeSchema& schema, int kind, uint8_t* dest, size_t avail, int index,
               uint32_t value) {
    if (index < 0) return true;  // a template without the field stores nothing there
    const FieldList* list = schema.GetFieldList(kind, true);
    if (!list || size_t(index) >= list->size()) return false;
    const NodeField& f = (*list)[size_t(index)];
    if (f.kind == FieldKind::Number) {
        if (!FieldFits(f, avail)) return false;
        WriteNumberField(f, dest, value);
        return true;
    }
    return SetRecordField(schema, kind, dest, avail, index, std::to_string(value)) == 1;
}

uint32_t GetNumber(const NodeSchema& schema, int kind, const uint8_t* src, size_t avail,
                   int index) {
    if (index < 0) return 0;
    const FieldList* list = schema.GetFieldList(kind, true);
    if (!list || size_t(index) >= list->size()) return 0;
    const NodeField& f = (*list)[size_t(index)];
    // An absent field, one that does not fit avail, or text that fails to read all give 0; text is
    // parsed as decimal.
    if (f.kind == FieldKind::Number) return FieldFits(f, avail) ? ReadNumberField(f, src) : 0;
    std::string text;
    if (GetRecordField(schema, kind, src, avail, index, text) != 1) return 0;
    return static_cast<uint32_t>(std::strtoll(text.c_str(), nullptr, 10));
}

}  // namespace

// With ids from MakeNodeId: 0x00300000 gives 2, 0x00301400 gives 1 and 0x00301407 gives 0, while
// 0x00300007, which has a program number but no TP number, gives -1. Bits 28-31 are never tested.
int ClassifyNodeId(uint32_t id) {
    if ((id & 0x0FF00000) && !(id & 0x000FFFFF)) return 2;
    if ((id & 0x000FFC00) && !(id & 0x3FF)) return 1;
    if (!(id & 0x000FFC00) || !(id & 0x3FF)) return -1;
    return 0;
}

// Builds the layout on every call; for a run of records, build it once with PackedLayoutOf and use
// the overload that takes it.
bool UnpackNode(const NodeSchema& schema, int kind, uint8_t* dest, size_t destAvail,
                const uint8_t* src, size_t srcAvail) {
    return UnpackNode(schema, PackedLayoutOf(schema, kind), kind, dest, destAvail, src, srcAvail);
}

size_t PackNode(const NodeSchema& schema, int kind, uint8_t* dest, size_t destAvail,
                const uint8_t* src, size_t srcAvail) {
    return PackNode(schema, PackedLayoutOf(schema, kind), kind, dest, destAvail, src, srcAvail);
}

bool UnpackNode(const NodeSchema& schema, const PackedLayout& layout, int kind, uint8_t* dest,
                size_t destAvail, const uint8_t* src, size_t srcAvail) {
    const size_t size = layout.recordSize;
    if (!dest || !src || !layout.valid || size == 0 || destAvail < size) return false;
    ByteReader head(src, srcAvail);
    uint32_t id = 0;
    uint8_t length = 0;
    if (!head.u32le(id) || !head.u8(length)) return false;
    // The length byte counts itself and everything after it.
    if (length < 1 || !head.has(size_t(length) - 1)) return false;
    // A length byte of 10 means 9 body bytes at src+5, a record of 14 bytes in all. The reader is
    // bounded to the body, so bytes past it are never read.
    ByteReader r(src + 5, size_t(length) - 1);

    // Zeroing first leaves every field the record does not carry, and the unused tail of each
    // array, at 0. On a later false return, dest is left partly written.
    std::memset(dest, 0, size);
    if (layout.fixedStart + layout.fixedBytes > size) return false;
    if (!r.bytes(dest + layout.fixedStart, layout.fixedBytes)) return false;
    if (!SetNumber(schema, kind, dest, destAvail, layout.satId, NodeIdSat(id)) ||
        !SetNumber(schema, kind, dest, destAvail, layout.tpId, NodeIdTp(id)) ||
        !SetNumber(schema, kind, dest, destAvail, layout.progId, NodeIdProg(id)))
        return false;
    for (const CountedGroup& g : layout.groups) {
        uint8_t n = 0;
        if (!r.u8(n)) return false;
        const size_t bytes = size_t(n) * g.elementBytes;
        // A count wider than the template array, or arrays that would run past the record size,
        // rejects the record.
        if (bytes > g.arrayBytes || g.dataOffset + g.arrays * g.arrayBytes > size) return false;
        if (!FieldFits(*g.count, destAvail)) return false;
        WriteNumberField(*g.count, dest, n);
        for (size_t a = 0; a < g.arrays; ++a)
            if (!r.bytes(dest + g.dataOffset + a * g.arrayBytes, bytes)) return false;
    }
    return true;
}

size_t PackNode(const NodeSchema& schema, const PackedLayout& layout, int kind, uint8_t* dest,
                size_t destAvail, const uint8_t* src, size_t srcAvail) {
    const size_t size = layout.recordSize;
    if (!dest || !src || !layout.valid || size == 0 || srcAvail < size) return 0;
    if (layout.fixedStart + layout.fixedBytes > size) return 0;
    ByteWriter w;
    // Ids are masked to their bit widths, so a sat_id of 0x105 is stored as 5.
    w.u32le(MakeNodeId(GetNumber(schema, kind, src, srcAvail, layout.satId) & 0xFF,
                       GetNumber(schema, kind, src, srcAvail, layout.tpId) & 0x3FF,
                       GetNumber(schema, kind, src, srcAvail, layout.progId) & 0x3FF));
    w.u8(0);  // length, patched below
    w.bytes(src + layout.fixedStart, layout.fixedBytes);
    for (const CountedGroup& g : layout.groups) {
        if (!FieldFits(*g.count, srcAvail) || g.dataOffset + g.arrays * g.arrayBytes > size) return 0;
        // Only the low byte of the count is stored; never more than the array holds.
        size_t n = ReadNumberField(*g.count, src) & 0xFF;
        // A CAS array of 8 template bytes holds at most 4 two-byte ids, so a count of 6 is stored
        // as 4.
        n = std::min(n, g.arrayBytes / g.elementBytes);
        w.u8(static_cast<uint32_t>(n));
        for (size_t a = 0; a < g.arrays; ++a)
            w.bytes(src + g.dataOffset + a * g.arrayBytes, n * g.elementBytes);
    }
    // A record longer than its length byte can say cannot be stored faithfully.
    if (w.size() - 4 > 0xFF || w.size() > destAvail) return 0;
    // The length counts itself and the body, that is, everything after the id word. This keeps a
    // record at kMaxPackedRecord bytes at most.
    w.buffer()[4] = static_cast<uint8_t>(w.size() - 4);
    // dest is written only here, so any 0 return leaves it untouched.
    std::memcpy(dest, w.buffer().data(), w.size());
    return w.size();
}

}  // namespace cf
