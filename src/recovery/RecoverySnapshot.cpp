/*
 * Copies an open list out of a ChannelDatabase into a self-contained RecoverySnapshot, then turns
 * that snapshot into the bytes of a recovery copy. TakeRecoverySnapshot runs where the database
 * lives. BuildRecoveryFiles can run elsewhere: it rebuilds the nodes and slot lists in a scratch
 * database under the caller's prompter, packs them as a default block, and adds the user-data
 * chain that RecoveryUserDataChain lays out.
 */
#include "RecoverySnapshot.h"

#include <algorithm>
#include <cstring>

#include "ByteIo.h"
#include "DefaultDatabaseFile.h"

namespace cf {

namespace {

// Id of the stand-in first item of a chain without favourite groups: no
// known user-data item has it.
constexpr uint8_t kPlaceholderItemId = 0;

}  // namespace

RecoverySnapshot TakeRecoverySnapshot(const ChannelDatabase& db, const std::string& originalPath,
                                      const std::string& kind) {
    RecoverySnapshot s;
    s.schema = db.Schema();
    s.schema.SetPrompter(nullptr);  // the copy may be used on another thread
    s.originalPath = originalPath;
    s.kind = kind;
    if (db.HasNodeBuffer()) s.nodes.assign(db.BufferData(), db.BufferData() + db.UsedSize());
    for (int kind = 0; kind < 3; ++kind) s.slots[size_t(kind)] = db.View(kind).slots;
    s.favorites = db.FavoriteGroups();
    s.userData = db.UserData();
    return s;
}

std::vector<uint8_t> RecoveryUserDataChain(const std::optional<FavoriteGroupSet>& favorites,
                                           const UserDataBlob& userData) {
    const std::vector<uint8_t>& further = userData.bytes;
    if (favorites) return BuildUserDataChain(*favorites, further);
    // With neither favourite groups nor further items the chain is empty, and RecoveryStore::Write
    // then writes no user-data file at all.
    if (further.empty()) return {};
    ByteWriter w;
    UserDataItemHeader header;
    header.size = 1;
    header.next = kUserDataItemHeaderSize * 2;  // the header and the id, rounded up to 16
    header.Write(w);
    w.u8(kPlaceholderItemId);
    // Zero bytes pad the item from its header and one id byte up to header.next, which is where
    // the further items start.
    w.fill(0, header.next - kUserDataItemHeaderSize - 1);
    w.bytes(further);
    return std::move(w.buffer());
}

bool BuildRecoveryFiles(const RecoverySnapshot& snapshot, Prompter& prompter, RecoveryFiles& out) {
    ChannelDatabase scratch(snapshot.schema, prompter);
    scratch.AllocateNodeBuffer();
    // Bytes beyond the node buffer's capacity are dropped, so the copy never runs past the scratch
    // buffer.
    const size_t used = std::min<size_t>(snapshot.nodes.size(), kNodeBufferCapacity);
    if (used) std::memcpy(scratch.BufferData(), snapshot.nodes.data(), used);
    scratch.RestoreUsedSize(uint32_t(used));
    for (int kind = 0; kind < 3; ++kind) scratch.View(kind).slots = snapshot.slots[size_t(kind)];
    // Cleared first, so user-data bytes from an earlier use of out never survive a failed pack.
    out = {};
    if (!PackDefaultBlock(scratch, out.snapshot)) return false;
    out.userData = RecoveryUserDataChain(snapshot.favorites, snapshot.userData);
    return true;
}

}  // namespace cf
