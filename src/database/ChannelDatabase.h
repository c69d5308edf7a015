#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "NodeSchema.h"

namespace cf {

class Prompter;
class Profile;

// Bytes the node buffer holds at most.
constexpr uint32_t kNodeBufferCapacity = 0x820500;
// Word access may reach up to 3 bytes past a record's end; the buffer keeps
// that much spare storage behind its capacity so such reads stay inside it.
constexpr uint32_t kNodeBufferSpare = 4;
constexpr uint32_t kDeletedSlot = 0xFFFFFFFF;
// Slot counts are 16-bit signed in the stored view.
constexpr int kMaxViewSlots = 32767;
constexpr int kSlotGrowth = 64;

// Index-table types, in table order.
enum IndexTableType : uint8_t { kProgTable = 0, kTpTable = 1, kSatTable = 2 };
constexpr std::array<uint16_t, 3> kIndexCapacity = {30000, 6000, 1000};

// Profile section and entry format of the favourite-group names.
inline constexpr const char* kFavorGroupSection = "Project Favor Group";
inline constexpr const char* kFavorGroupEntryFormat = "FavGroup%d";

struct IndexEntry {
    uint32_t nodeId = 0;
    uint32_t address = 0;  // 24 bits
};

// id -> stored address, filled by the readers and turned into views.
struct IndexTable {
    uint8_t type = 0;
    uint16_t capacity = 0;
    std::vector<IndexEntry> entries;  // count = entries.size() <= capacity
};

// The ordered slot list of one kind: slot -> offset in the node buffer,
// kDeletedSlot for a deleted slot. The slot count covers live and deleted slots.
struct NodeView {
    std::string name;  // "TT01", "ST01" or "PT01"
    std::vector<uint32_t> slots;
    int count() const { return static_cast<int>(slots.size()); }
    bool IsLive(int slot) const {
        return slot >= 0 && slot < count() && slots[static_cast<size_t>(slot)] != kDeletedSlot;
    }
};

// The favourite-group names of a database (user-data item id 1).
struct FavoriteGroupSet {
    uint8_t id = 1;
    uint32_t size = 0;  // groupCount * nameLength + 3
    std::string displayName;
    int8_t groupCount = 0;
    int8_t nameLength = 0;
    uint8_t reserved = 0;
    std::vector<std::string> names;  // groupCount names, each at most nameLength bytes

    // Name of group g (0-based) up to its first zero byte.
    std::string Name(size_t g) const;
    // Bytes a name may have: the field ends with a zero byte.
    size_t NameRoom() const { return nameLength > 1 ? size_t(nameLength) - 1 : 0; }
};

constexpr uint8_t kFavoriteGroupItemId = 1;
inline constexpr const char* kFavoriteGroupDisplayName = "Favorite Group";
// Display name of a known user-data item id, or null when the id is unknown.
const char* KnownUserDataItemName(uint8_t id);

// User-data items that follow the favourite-group item, kept verbatim.
constexpr size_t kUserDataBlobCapacity = 0xD0080;
struct UserDataBlob {
    bool present = false;
    std::vector<uint8_t> bytes;  // at most kUserDataBlobCapacity
};

// Where the last parsed "All Code" image keeps its two database areas.
struct ImageBookkeeping {
    int chunkCount = 0;
    uint32_t userOffset = 0;
    uint32_t userSize = 0;
    uint32_t defaultOffset = 0;
    uint32_t defaultSize = 0;
};

struct NewNodeResult {
    uint8_t* node = nullptr;
    int slot = -1;
};

// The one in-memory channel database: every satellite, TP and program node in
// template layout in one node buffer, a slot view per kind, the index tables
// used while reading a file, and the favourite groups.
// Not thread-safe: one thread (the user-interface thread, or a worker that owns
// it exclusively) uses it at a time.
class ChannelDatabase {
public:
    ChannelDatabase(const NodeSchema& schema, Prompter& prompter);

    const NodeSchema& Schema() const { return m_schema; }
    Prompter& prompter() const { return m_prompter; }

    // Clears the caches and bookkeeping, empties the views and tables, releases
    // the node buffer, the user-data blob and the favourite groups.
    void Reset();

    // Slots that are not deleted, over the three views.
    int LiveNodeCount() const;

    // Lowest free sat_id (1-254), tp_id within satId (1-1023) or prog_id within
    // (satId, tpId) (1-1023) for a new node of kind; 0 when all are taken, -1
    // without a template.
    int AllocateIdNumber(int kind, uint32_t satId = 0, uint32_t tpId = 0) const;

    // Cached indices of the link fields, for field access without declarationOrder;
    // -1 when the template lacks the field. A link field with a list position is
    // addressed in the position table. One that the template declares without a
    // position (a receiver's own header need not give one) is addressed at
    // kDeclaredFieldBase + its declaration-order index, which field access and
    // FieldAt resolve in the declaration-order list: the same field that the
    // imports and dialogs write by name, so links read back what was written.
    int SatIdFieldIndex(int kind) const;  // kinds 0, 1, 2
    int TpIdFieldIndex(int kind) const;   // kinds 0, 2
    int ProgIdFieldIndex() const;         // kind 2
    int SatNameFieldIndex() const;
    static constexpr int kDeclaredFieldBase = 1 << 20;  // beyond any position table

    // The field that fieldIndex addresses in kind's declaration-order list or
    // position table (a link index past the table included); null when none.
    const NodeField* FieldAt(int kind, int fieldIndex, bool declarationOrder) const;

    // FindFieldIndex on kind's declaration-order list or position table.
    int FieldIndexByName(int kind, std::string_view name, bool declarationOrder) const;

    // Record size of kind in bytes (0 when the template lacks it).
    uint32_t NodeSize(int kind) const { return m_schema.RecordSize(kind); }

    // Appends a zeroed node; reuses trailing deleted slots, grows the view by 64.
    // Empty when there is no room (then DatabaseFull() is set). Shows nothing.
    std::optional<NewNodeResult> NewNode(int kind);

    // Marks a live slot deleted; anything else is ignored.
    void DeleteNode(int kind, int slot);

    // Packs all live nodes (satellites, TPs, programs). Shows "Rearrage : Out of Range" on overflow.
    bool Rearrange();

    // Fills the three views from the index tables.
    void BuildViews();

    // Unpacks the stored records that the views address into template-layout
    // nodes. Shows "DB4 to DB3 Transfer : Out of Range" when they do not fit, and
    // fails (also when a stored record cannot be unpacked).
    bool ConvertToTemplateLayout();

    // Replaces the favourite groups by 32 groups of 18-byte names from the profile.
    void CreateDefaultFavoriteGroups(const Profile& profile);

    // Node field access by kind and slot (fieldIndex into the declaration-order
    // list or the position table). 1 on success, 0 when the field cannot be
    // located. A field beyond the buffer shows "GetNodeData: Out of Range" /
    // "SetNodeData: Out of Range" and returns 0 without touching anything.
    int GetNodeData(int kind, int slot, int fieldIndex, std::string& text, int elementIndex = 0,
                    bool declarationOrder = false) const;
    int SetNodeData(int kind, int slot, int fieldIndex, std::string_view text,
                    bool declarationOrder = false);
    // Number fields without text conversion; empty when the field cannot be read
    // or is not a Number.
    std::optional<uint32_t> GetNodeNumber(int kind, int slot, int fieldIndex,
                                          bool declarationOrder = false) const;

    // Address of a live node's record, or null.
    uint8_t* NodeAddress(int kind, int slot);
    const uint8_t* NodeAddress(int kind, int slot) const;

    // The node buffer. HasNodeBuffer is false until a loader or NewNode allocates it.
    bool HasNodeBuffer() const { return !m_buffer.empty(); }
    // Allocates a zeroed buffer of full capacity (replacing any), used size 0.
    void AllocateNodeBuffer();
    // Replaces the buffer's content by stored bytes (at most the capacity) for a
    // following BuildViews/ConvertToTemplateLayout; false when they do not fit.
    bool LoadStoredBytes(std::span<const uint8_t> bytes);
    uint8_t* BufferData() { return m_buffer.data(); }
    const uint8_t* BufferData() const { return m_buffer.data(); }
    uint32_t UsedSize() const { return m_usedSize; }
    // For the edit history: sets the used size back to a recorded one, after
    // the bytes it covers were written back. At most the capacity.
    void RestoreUsedSize(uint32_t used) { m_usedSize = std::min(used, kNodeBufferCapacity); }

    const NodeView& View(int kind) const { return m_views[ViewIndex(kind)]; }
    NodeView& View(int kind) { return m_views[ViewIndex(kind)]; }

    IndexTable& Table(int type) { return m_tables[static_cast<size_t>(type)]; }
    const IndexTable& Table(int type) const { return m_tables[static_cast<size_t>(type)]; }
    // Appends to a table; false when the table is full.
    bool AddIndexEntry(int type, IndexEntry entry);

    std::optional<FavoriteGroupSet>& FavoriteGroups() { return m_favorites; }
    const std::optional<FavoriteGroupSet>& FavoriteGroups() const { return m_favorites; }
    UserDataBlob& UserData() { return m_userData; }
    const UserDataBlob& UserData() const { return m_userData; }
    ImageBookkeeping& Image() { return m_image; }
    const ImageBookkeeping& Image() const { return m_image; }

    // Set by NewNode when no room is left; cleared by the caller before an import.
    bool DatabaseFull() const { return m_databaseFull; }
    void SetDatabaseFull(bool full) { m_databaseFull = full; }

    // True when every kind 0-2 has a usable record size.
    bool HasTemplate() const;

private:
    static size_t ViewIndex(int kind);
    bool CheckRange(int kind, int slot, const NodeField& field, const char* message) const;
    const NodeField* LocateField(int kind, int slot, int fieldIndex, bool declarationOrder) const;
    int CachedIndex(int cacheSlot, int kind, const char* name) const;
    bool PackInto(std::vector<uint8_t>& work, uint32_t& total, bool unpackStored);
    // A buffer of the node buffer's size filled with 0xFF, reusing the storage of
    // the buffer the last rearrangement replaced.
    std::vector<uint8_t> TakeWorkBuffer();

    const NodeSchema& m_schema;
    Prompter& m_prompter;
    std::vector<uint8_t> m_buffer;  // kNodeBufferCapacity + kNodeBufferSpare bytes, or empty
    std::vector<uint8_t> m_spare;   // storage of the previous buffer, for the next work buffer
    uint32_t m_usedSize = 0;
    std::array<NodeView, 3> m_views;  // indexed by kind: 0 TT01, 1 ST01, 2 PT01
    std::array<IndexTable, 3> m_tables;
    std::optional<FavoriteGroupSet> m_favorites;
    UserDataBlob m_userData;
    ImageBookkeeping m_image;
    mutable std::array<int, 7> m_fieldIndexCache;
    bool m_databaseFull = false;
};

// Reverses n bytes in place; false for a null pointer or n == 0.
bool ReverseBytes(uint8_t* bytes, size_t n);

}  // namespace cf
