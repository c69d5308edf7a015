/*
 * Tells whether a writer could store the database's satellites, TPs and programs so that a reader
 * takes them all back. Every kind's live count is checked against its index table before any node
 * is packed, and then each live node is packed and its leading id is classified. The first fault
 * found is returned.
 */
#include "StoreCheck.h"

#include <array>

#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "PackedNode.h"

namespace cf {

namespace {

bool FitsIndexTable(const ChannelDatabase& db, int kind) {
    size_t live = 0;
    // Slots marked kDeletedSlot are not counted as live.
    for (uint32_t slot : db.View(kind).slots) live += slot != kDeletedSlot;
    return live <= db.Table(TableOfKind(kind)).capacity;
}

StoreFault KindFault(const ChannelDatabase& db, int kind) {
    const PackedLayout layout = PackedLayoutOf(db.Schema(), kind);
    std::array<uint8_t, kMaxPackedRecord> packed{};
    const NodeView& view = db.View(kind);
    for (int slot = 0; slot < view.count(); ++slot) {
        const uint8_t* node = db.NodeAddress(kind, slot);
        if (!node) continue;
        // The bytes left in the node buffer, spare area included, past this node's offset.
        const size_t avail = kNodeBufferCapacity + kNodeBufferSpare - view.slots[size_t(slot)];
        if (PackNode(db.Schema(), layout, kind, packed.data(), packed.size(), node, avail) == 0)
            return StoreFault::Unpackable;
        // The first four bytes of the packed record are its little-endian id.
        if (ClassifyNodeId(LoadU32le(packed.data())) != TableOfKind(kind))
            return StoreFault::BadNodeId;
    }
    return StoreFault::None;
}

}  // namespace

// Any kind other than satellite or TP maps to the program table.
int TableOfKind(int kind) {
    return kind == kSatNode ? kSatTable : kind == kTpNode ? kTpTable : kProgTable;
}

StoreFault FindStoreFault(const ChannelDatabase& db) {
    constexpr int kKinds[] = {kSatNode, kTpNode, kProgNode};
    for (int kind : kKinds)
        if (!FitsIndexTable(db, kind)) return StoreFault::TooManyNodes;
    for (int kind : kKinds)
        if (const StoreFault fault = KindFault(db, kind); fault != StoreFault::None) return fault;
    return StoreFault::None;
}

}  // namespace cf
