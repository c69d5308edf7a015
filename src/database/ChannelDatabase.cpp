/*
 * Holds a channel list as satellite, transponder and programme nodes in one flat byte buffer, with
 * one view per node kind that maps slot numbers to buffer offsets. LoadStoredBytes fills the
 * buffer and AddIndexEntry the three index tables; BuildViews derives the views from those tables,
 * so it must come after the entries are added, and ConvertToTemplateLayout can unpack the stored
 * records into the schema's node layout. Field reads and writes resolve a field through the
 * schema, check it against the node area and go through the FieldAccess helpers. NewNode appends
 * at m_usedSize, DeleteNode only marks a slot, and Rearrange compacts the live nodes when space
 * runs out. Out-of-range field access and a failed compaction or conversion are reported through
 * the prompter.
 */
#include "ChannelDatabase.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ByteIo.h"
#include "FieldAccess.h"
#include "PackedNode.h"
#include "Profile.h"
#include "Prompter.h"
#include "Utf8.h"

namespace cf {

namespace {

// Indexed by node kind when the constructor names the three views.
constexpr const char* kViewNames[3] = {"TT01", "ST01", "PT01"};
// Satellite ids run from 1 to 254, transponder and programme ids from 1 to 1023 (see
// AllocateIdNumber).
constexpr uint32_t kMaxSatId = 254;
constexpr uint32_t kMaxChildId = 1023;

// Cache slots of the field index cache.
enum CacheSlot {
    kSatIdInSat,
    kSatIdInTp,
    kSatIdInProg,
    kTpIdInTp,
    kTpIdInProg,
    kProgIdInProg,
    kSatNameInSat
};

bool ValidKind(int kind) { return kind >= kTpNode && kind <= kProgNode; }

}  // namespace

// Stored names are padded with NULs to nameLength, and the text ends at the first NUL, so "TV"
// followed by padding gives "TV". An index past the set gives "".
std::string FavoriteGroupSet::Name(size_t g) const {
    if (g >= names.size()) return {};
    const std::string& raw = names[g];
    return raw.substr(0, raw.find('\0'));
}

const char* KnownUserDataItemName(uint8_t id) {
    return id == kFavoriteGroupItemId ? kFavoriteGroupDisplayName : nullptr;
}

// Reverses in place by swapping from both ends; n == 1 succeeds with no swap, while null or n == 0
// fail.
bool ReverseBytes(uint8_t* bytes, size_t n) {
    if (!bytes || n == 0) return false;
    for (size_t i = 0, j = n - 1; i < j; ++i, --j) std::swap(bytes[i], bytes[j]);
    return true;
}

ChannelDatabase::ChannelDatabase(const NodeSchema& schema, Prompter& prompter)
    : m_schema(schema), m_prompter(prompter) {
    // -1 marks every cache slot as not looked up yet.
    m_fieldIndexCache.fill(-1);
    for (int kind = 0; kind < 3; ++kind) m_views[size_t(kind)].name = kViewNames[kind];
    for (size_t t = 0; t < 3; ++t) {
        m_tables[t].type = static_cast<uint8_t>(t);
        // Table t carries type t and the capacity that AddIndexEntry enforces.
        m_tables[t].capacity = kIndexCapacity[t];
    }
}

size_t ChannelDatabase::ViewIndex(int kind) {
    // An invalid kind falls back to view 0 instead of indexing past the array.
    return ValidKind(kind) ? static_cast<size_t>(kind) : 0;
}

void ChannelDatabase::Reset() {
    m_fieldIndexCache.fill(-1);
    m_image = {};
    for (NodeView& v : m_views) v.slots.clear();
    for (IndexTable& t : m_tables) t.entries.clear();
    // The storage stays reserved: every load allocates the full capacity again,
    // and fresh pages of that size cost more than the load itself.
    m_buffer.clear();
    m_usedSize = 0;
    m_userData = {};
    m_favorites.reset();
    m_databaseFull = false;
}

int ChannelDatabase::LiveNodeCount() const {
    int live = 0;
    for (const NodeView& v : m_views)
        for (uint32_t s : v.slots) live += (s != kDeletedSlot);
    return live;
}

bool ChannelDatabase::HasTemplate() const {
    // A template exists only when all three node kinds have a non-zero size in the schema.
    return NodeSize(kTpNode) && NodeSize(kSatNode) && NodeSize(kProgNode);
}

int ChannelDatabase::FieldIndexByName(int kind, std::string_view name, bool declarationOrder) const {
    return FindFieldIndex(m_schema.GetFieldList(kind, declarationOrder), name);
}

// Looks the name up in the default field order first, then in declaration order. A
// declaration-order hit is stored as kDeclaredFieldBase + index so FieldAt knows which list to
// use. A name found in neither list stays negative and is looked up again on the next call.
int ChannelDatabase::CachedIndex(int cacheSlot, int kind, const char* name) const {
    int& cached = m_fieldIndexCache[static_cast<size_t>(cacheSlot)];
    if (cached >= 0) return cached;
    cached = FieldIndexByName(kind, name, false);
    if (cached < 0) {
        const int declared = FieldIndexByName(kind, name, true);
        if (declared >= 0) cached = kDeclaredFieldBase + declared;
    }
    return cached;
}

const NodeField* ChannelDatabase::FieldAt(int kind, int fieldIndex, bool declarationOrder) const {
    // Undoes CachedIndex's encoding: an index at or above kDeclaredFieldBase selects the
    // declaration-order list.
    if (!declarationOrder && fieldIndex >= kDeclaredFieldBase) {
        declarationOrder = true;
        fieldIndex -= kDeclaredFieldBase;
    }
    const FieldList* list = m_schema.GetFieldList(kind, declarationOrder);
    if (!list || fieldIndex < 0 || fieldIndex >= static_cast<int>(list->size())) return nullptr;
    const NodeField& field = (*list)[static_cast<size_t>(fieldIndex)];
    // Empty placeholder fields count as absent.
    return field.IsEmpty() ? nullptr : &field;
}

int ChannelDatabase::SatIdFieldIndex(int kind) const {
    switch (kind) {
        case kSatNode: return CachedIndex(kSatIdInSat, kind, "sat_id");
        case kTpNode: return CachedIndex(kSatIdInTp, kind, "sat_id");
        case kProgNode: return CachedIndex(kSatIdInProg, kind, "sat_id");
        default: return -1;
    }
}

int ChannelDatabase::TpIdFieldIndex(int kind) const {
    switch (kind) {
        case kTpNode: return CachedIndex(kTpIdInTp, kind, "tp_id");
        case kProgNode: return CachedIndex(kTpIdInProg, kind, "tp_id");
        default: return -1;
    }
}

int ChannelDatabase::ProgIdFieldIndex() const {
    return CachedIndex(kProgIdInProg, kProgNode, "prog_id");
}

int ChannelDatabase::SatNameFieldIndex() const {
    return CachedIndex(kSatNameInSat, kSatNode, "satname");
}

// ---- field access ---------------------------------------------------------

const NodeField* ChannelDatabase::LocateField(int kind, int slot, int fieldIndex,
                                              bool declarationOrder) const {
    // A field is only located for a valid kind, a live slot and an allocated buffer.
    if (!ValidKind(kind) || !View(kind).IsLive(slot) || m_buffer.empty()) return nullptr;
    return FieldAt(kind, fieldIndex, declarationOrder);
}

bool ChannelDatabase::CheckRange(int kind, int slot, const NodeField& field,
                                 const char* message) const {
    uint32_t offset = View(kind).slots[static_cast<size_t>(slot)];
    // The offset must lie inside the node area, and the whole field must fit in the bytes left
    // before kNodeBufferCapacity.
    if (offset < kNodeBufferCapacity && FieldFits(field, kNodeBufferCapacity - offset)) return true;
    m_prompter.message(message);
    return false;
}

const uint8_t* ChannelDatabase::NodeAddress(int kind, int slot) const {
    if (!ValidKind(kind) || !View(kind).IsLive(slot) || m_buffer.empty()) return nullptr;
    uint32_t offset = View(kind).slots[static_cast<size_t>(slot)];
    // An offset at or past kNodeBufferCapacity gives null.
    return offset < kNodeBufferCapacity ? m_buffer.data() + offset : nullptr;
}

uint8_t* ChannelDatabase::NodeAddress(int kind, int slot) {
    // Reuses the const version's checks and casts the result back.
    return const_cast<uint8_t*>(std::as_const(*this).NodeAddress(kind, slot));
}

// An access that would leave the buffer is not performed and reports 0, so a
// caller never takes an unread value for a real one.
int ChannelDatabase::GetNodeData(int kind, int slot, int fieldIndex, std::string& text,
                                 int elementIndex, bool declarationOrder) const {
    const NodeField* field = LocateField(kind, slot, fieldIndex, declarationOrder);
    if (!field) return 0;
    if (!CheckRange(kind, slot, *field, "GetNodeData: Out of Range")) return 0;
    uint32_t offset = View(kind).slots[static_cast<size_t>(slot)];
    // avail counts the bytes from the node to the buffer's end and bounds what ReadNodeFieldText
    // may touch.
    size_t avail = m_buffer.size() - offset;
    // Returns 1 on success and 0 when the field is absent, out of range or cannot be read as text.
    return ReadNodeFieldText(*field, m_buffer.data() + offset, avail, elementIndex, text) ? 1 : 0;
}

int ChannelDatabase::SetNodeData(int kind, int slot, int fieldIndex, std::string_view text,
                                 bool declarationOrder) {
    const NodeField* field = LocateField(kind, slot, fieldIndex, declarationOrder);
    if (!field) return 0;
    if (!CheckRange(kind, slot, *field, "SetNodeData: Out of Range")) return 0;
    uint32_t offset = View(kind).slots[static_cast<size_t>(slot)];
    size_t avail = m_buffer.size() - offset;
    return WriteNodeFieldText(*field, m_buffer.data() + offset, avail, text) ? 1 : 0;
}

std::optional<uint32_t> ChannelDatabase::GetNodeNumber(int kind, int slot, int fieldIndex,
                                                       bool declarationOrder) const {
    const NodeField* field = LocateField(kind, slot, fieldIndex, declarationOrder);
    // Only Number fields give a value; unlike GetNodeData, a range failure here shows no message.
    if (!field || field->kind != FieldKind::Number) return std::nullopt;
    uint32_t offset = View(kind).slots[static_cast<size_t>(slot)];
    if (offset >= kNodeBufferCapacity || !FieldFits(*field, kNodeBufferCapacity - offset))
        return std::nullopt;
    return ReadNumberField(*field, m_buffer.data() + offset);
}

// ---- ids ------------------------------------------------------------------

int ChannelDatabase::AllocateIdNumber(int kind, uint32_t satId, uint32_t tpId) const {
    // Returns the lowest free id among a node's siblings: all satellites for a satellite, the
    // transponders of satId for a transponder, and the programmes of satId and tpId for a
    // programme. It returns -1 when the kind is invalid or missing from the schema, and 0 when
    // every id up to the maximum is taken.
    if (!ValidKind(kind) || !m_schema.HasKind(kind)) return -1;
    const uint32_t maxId = kind == kSatNode ? kMaxSatId : kMaxChildId;
    auto fieldAt = [this, kind](int index) -> const NodeField* {
        const NodeField* f = FieldAt(kind, index, false);
        return f && f->kind == FieldKind::Number ? f : nullptr;
    };
    const NodeField* own = fieldAt(kind == kSatNode ? SatIdFieldIndex(kind)
                                   : kind == kTpNode ? TpIdFieldIndex(kind)
                                                     : ProgIdFieldIndex());
    const NodeField* sat = fieldAt(SatIdFieldIndex(kind));
    const NodeField* tp = fieldAt(TpIdFieldIndex(kind));
    // A node whose field would leave the buffer counts as not matching.
    auto read = [this](const NodeField* f, uint32_t offset) -> std::optional<uint32_t> {
        if (!f || offset >= kNodeBufferCapacity || !FieldFits(*f, kNodeBufferCapacity - offset))
            return std::nullopt;
        return ReadNumberField(*f, m_buffer.data() + offset);
    };
    // One flag per candidate id: linear in the number of nodes, no allocation per node.
    std::array<bool, kMaxChildId + 1> taken{};
    if (!m_buffer.empty()) {
        for (uint32_t offset : View(kind).slots) {
            if (offset == kDeletedSlot) continue;
            // A node whose sat_id is missing or unreadable never matches, because nullopt differs
            // from any satId.
            if (kind != kSatNode && read(sat, offset) != satId) continue;
            if (kind == kProgNode && read(tp, offset) != tpId) continue;
            std::optional<uint32_t> id = read(own, offset);
            if (id && *id >= 1 && *id <= maxId) taken[*id] = true;
        }
    }
    // Example: siblings holding ids 1, 2 and 4 give 3.
    for (uint32_t id = 1; id <= maxId; ++id)
        if (!taken[id]) return static_cast<int>(id);
    return 0;
}

// ---- node buffer ----------------------------------------------------------

void ChannelDatabase::AllocateNodeBuffer() {
    // Capacity plus spare bytes, all zero; nothing counts as used yet.
    m_buffer.assign(kNodeBufferCapacity + kNodeBufferSpare, 0);
    m_usedSize = 0;
}

bool ChannelDatabase::LoadStoredBytes(std::span<const uint8_t> bytes) {
    // Input that is too large is refused before the current buffer is touched.
    if (bytes.size() > kNodeBufferCapacity) return false;
    AllocateNodeBuffer();
    if (!bytes.empty()) std::memcpy(m_buffer.data(), bytes.data(), bytes.size());
    m_usedSize = static_cast<uint32_t>(bytes.size());
    return true;
}

bool ChannelDatabase::AddIndexEntry(int type, IndexEntry entry) {
    if (type < 0 || type > 2) return false;
    IndexTable& t = m_tables[static_cast<size_t>(type)];
    // A full table refuses further entries.
    if (t.entries.size() >= t.capacity) return false;
    t.entries.push_back(entry);
    return true;
}

void ChannelDatabase::BuildViews() {
    // Table t holds entries of kind kKindOfTable[t]: table 0 programmes, table 1 transponders,
    // table 2 satellites.
    static constexpr int kKindOfTable[3] = {kProgNode, kTpNode, kSatNode};
    for (int kind = 0; kind < 3; ++kind) m_views[size_t(kind)].slots.clear();
    for (size_t t = 0; t < 3; ++t) {
        NodeView& view = m_views[static_cast<size_t>(kKindOfTable[t])];
        // Only the low 24 bits of an address are the node's offset; slots follow the table's entry
        // order.
        for (const IndexEntry& e : m_tables[t].entries) view.slots.push_back(e.address & 0xFFFFFF);
    }
}

std::optional<NewNodeResult> ChannelDatabase::NewNode(int kind) {
    if (!ValidKind(kind)) return std::nullopt;
    // Each node takes two bytes more than its schema size, so a kind of size 0 gives 2 and is
    // refused.
    const uint32_t size = NodeSize(kind) + 2;
    if (size == 2) return std::nullopt;
    if (m_buffer.empty()) AllocateNodeBuffer();
    // The new node must end below kNodeBufferCapacity; otherwise compaction is tried once before
    // the database is marked full.
    if (m_usedSize + size >= kNodeBufferCapacity) {
        Rearrange();
        if (m_usedSize + size >= kNodeBufferCapacity) {
            m_databaseFull = true;
            return std::nullopt;
        }
    }
    NodeView& view = View(kind);
    // Reuses the first of the trailing deleted slots: for [A, deleted, B, deleted, deleted] the
    // node goes to slot 3. Deleted slots before a live one are not reused.
    int slot = view.count();
    while (slot > 0 && view.slots[size_t(slot - 1)] == kDeletedSlot) --slot;
    if (slot == view.count()) {
        // The stored slot count is 16-bit: a view that cannot grow is a full database.
        int grown = std::min(view.count() + kSlotGrowth, kMaxViewSlots);
        if (grown == view.count()) {
            m_databaseFull = true;
            return std::nullopt;
        }
        // New slots start deleted; only the one taken below becomes live.
        view.slots.resize(static_cast<size_t>(grown), kDeletedSlot);
    }
    view.slots[size_t(slot)] = m_usedSize;
    uint8_t* node = m_buffer.data() + m_usedSize;
    std::memset(node, 0, size);
    m_usedSize += size;
    // node points into m_buffer; a later Rearrange or ConvertToTemplateLayout moves the node to
    // another buffer and offset, while slot stays valid.
    return NewNodeResult{node, slot};
}

void ChannelDatabase::DeleteNode(int kind, int slot) {
    // The node's bytes stay in the buffer until the next Rearrange drops them.
    if (ValidKind(kind) && View(kind).IsLive(slot)) View(kind).slots[size_t(slot)] = kDeletedSlot;
}

// Copies (or unpacks) the live nodes of ST01, TT01, PT01 into work, moving each
// slot to its new offset only when everything fits.
bool ChannelDatabase::PackInto(std::vector<uint8_t>& work, uint32_t& total, bool unpackStored) {
    // Satellites first, then transponders, then programmes, each packed back to back from offset
    // 0.
    static constexpr int kOrder[3] = {kSatNode, kTpNode, kProgNode};
    std::array<std::vector<uint32_t>, 3> newSlots;
    total = 0;
    bool fits = true;
    for (int kind : kOrder) {
        const NodeView& view = View(kind);
        const uint32_t size = NodeSize(kind);
        const PackedLayout layout = unpackStored ? PackedLayoutOf(m_schema, kind) : PackedLayout{};
        std::vector<uint32_t>& slots = newSlots[size_t(kind)];
        // New offsets go into copies of the views, which are committed only after every node fits,
        // so a failure leaves the views still matching m_buffer.
        slots = view.slots;
        for (uint32_t& offset : slots) {
            // Deleted slots stay deleted, so slot numbers survive packing.
            if (offset == kDeletedSlot) continue;
            if (total + size > kNodeBufferCapacity || offset >= kNodeBufferCapacity) {
                fits = false;
                break;
            }
            uint8_t* dest = work.data() + total;
            const uint8_t* src = m_buffer.data() + offset;
            size_t srcAvail = kNodeBufferCapacity - offset;
            if (unpackStored) {
                // A record whose own id names another kind would load but could never
                // be saved (nor read back) as this kind.
                static constexpr int kTableOfKind[3] = {kTpTable, kSatTable, kProgTable};
                // The record's first four bytes, read little-endian, name the table it belongs to.
                if (srcAvail < 4 || ClassifyNodeId(LoadU32le(src)) != kTableOfKind[kind])
                    return false;
                if (!UnpackNode(m_schema, layout, kind, dest, size, src, srcAvail)) return false;
            } else {
                if (srcAvail < size) return false;
                std::memcpy(dest, src, size);
            }
            // Example: with a satellite size of 100, live nodes at 500 and 900 move to 0 and 100,
            // leaving total at 200.
            offset = total;
            total += size;
        }
        if (!fits) break;
    }
    if (!fits) return false;
    for (int kind = 0; kind < 3; ++kind) View(kind).slots = std::move(newSlots[size_t(kind)]);
    return true;
}

std::vector<uint8_t> ChannelDatabase::TakeWorkBuffer() {
    std::vector<uint8_t> work = std::move(m_spare);
    // Reuses the spare vector's storage; the bytes past the packed total stay 0xFF.
    work.assign(m_buffer.size(), 0xFF);
    return work;
}

bool ChannelDatabase::Rearrange() {
    if (m_buffer.empty() || !HasTemplate()) return false;
    std::vector<uint8_t> work = TakeWorkBuffer();
    uint32_t total = 0;
    if (!PackInto(work, total, false)) {
        // The work buffer is kept as the spare even on failure.
        m_spare = std::move(work);
        m_prompter.message("Rearrage : Out of Range");
        return false;
    }
    // The old buffer becomes the spare for the next compaction, and m_usedSize shrinks by the
    // space of the deleted nodes.
    m_buffer.swap(work);
    m_spare = std::move(work);
    m_usedSize = total;
    return true;
}

bool ChannelDatabase::ConvertToTemplateLayout() {
    if (m_buffer.empty() || !HasTemplate()) return false;
    std::vector<uint8_t> work = TakeWorkBuffer();
    uint32_t total = 0;
    // Same packing as Rearrange, except that each stored record is unpacked into the schema's node
    // layout.
    if (!PackInto(work, total, true)) {
        m_spare = std::move(work);
        // Either the nodes do not fit or a stored record is malformed; both
        // leave the stored records as they were and fail the load.
        m_prompter.message("DB4 to DB3 Transfer : Out of Range");
        return false;
    }
    m_buffer.swap(work);
    m_spare = std::move(work);
    m_usedSize = total;
    return true;
}

void ChannelDatabase::CreateDefaultFavoriteGroups(const Profile& profile) {
    FavoriteGroupSet set;
    set.id = kFavoriteGroupItemId;
    set.displayName = kFavoriteGroupDisplayName;
    set.groupCount = 32;
    set.nameLength = 18;
    set.reserved = 0;
    // 32 names of 18 bytes plus 3 gives 579.
    set.size = uint32_t(set.groupCount) * uint32_t(set.nameLength) + 3;
    char entry[32];
    for (int i = 0; i < set.groupCount; ++i) {
        // Profile entries are numbered from 0 through kFavorGroupEntryFormat.
        std::snprintf(entry, sizeof entry, kFavorGroupEntryFormat, i);
        std::string name = profile.get(kFavorGroupSection, entry, "");
        // The profile holds UTF-8: the 18 bytes keep whole characters.
        name = CutUtf8(name, SIZE_MAX, size_t(set.nameLength));
        // Padding to exactly nameLength bytes keeps size consistent with the names and lets Name()
        // strip the NULs again.
        name.resize(size_t(set.nameLength), '\0');
        set.names.push_back(std::move(name));
    }
    m_favorites = std::move(set);
}

}  // namespace cf
