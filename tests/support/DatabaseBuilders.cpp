/*
 * Builds test inputs as raw bytes and small files: channel nodes filled through a
 * ChannelDatabase's named fields, the default database's block, user-data items with their chain
 * and compressed area, and chunked flash images. The database helpers create each node with
 * AddNode, then set its name and every plain number of its fixed part, and NodeBytes reads the
 * nodes back so two databases can be compared. The byte helpers nest: UserDataItemBytes and
 * FavoriteItemBytes make items, ChainBytes links them, and CompressedAreaBytes puts a zlib block
 * ahead of that chain. ImageBuilder only collects chunks until Build is called, and Offset and
 * Build both go by the order of the Add calls.
 */
#include "DatabaseBuilders.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ByteIo.h"
#include "Crc32Mpeg2.h"
#include "FileUtil.h"
#include "PackedNode.h"

namespace cf::test {

namespace {

// Fields that hold a count or a length; SetFixedNumbers stops at the first of them, so nothing
// from the counted groups on is written.
bool IsCountName(const std::string& name) {
    return name == "cas_count" || name == "audio_count" || name == "name_len" ||
           name == "provider_name_len";
}

// Id fields, which AddNode sets and SetFixedNumbers leaves alone.
bool IsIdName(const std::string& name) {
    return name == "sat_id" || name == "tp_id" || name == "prog_id";
}

// A field the template lacks is skipped without error, so the builders also work on templates with
// fewer fields.
void SetByName(ChannelDatabase& db, int kind, int slot, const char* name, const std::string& value) {
    int index = db.FieldIndexByName(kind, name, true);
    if (index >= 0) db.SetNodeData(kind, slot, index, value, true);
}

// Sets a name and its stored length (two bytes per UTF-16 unit; the names are ASCII).
void SetName(ChannelDatabase& db, int kind, int slot, const std::string& name) {
    // Programs keep their name in "Service Name", every other kind in "satname"; a template
    // without that field gets neither the name nor its length. "S12" stores a length of 6.
    const char* field = kind == kProgNode ? "Service Name" : "satname";
    if (db.FieldIndexByName(kind, field, true) < 0) return;
    SetByName(db, kind, slot, field, name);
    SetByName(db, kind, slot, "name_len", std::to_string(2 * name.size()));
}

// Every Number of the stored fixed part (before the first counted group) but the ids.
void SetFixedNumbers(ChannelDatabase& db, int kind, int slot, uint32_t seed) {
    const FieldList* list = db.Schema().GetFieldList(kind, true);
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const NodeField& f = (*list)[i];
        if (IsCountName(f.name)) break;
        if (f.kind != FieldKind::Number || IsIdName(f.name)) continue;
        // Derived from the seed and the field's index, kept to 32 bits and then to the field's
        // width: seed 1 at field 0 gives 2654435761, and an 8-bit field keeps its low byte, 177.
        uint64_t value = (uint64_t(seed) * 2654435761u + i * 97) & 0xFFFFFFFFu;
        if (f.width < 32) value &= (uint64_t(1) << f.width) - 1;
        db.SetNodeData(kind, slot, int(i), std::to_string(value), true);
    }
}

// Returns the new node's slot, or -1 when the database gives no node. Satellites get only a
// satellite id, TPs a TP id as well, programs all three.
int AddNode(ChannelDatabase& db, int kind, uint32_t sat, uint32_t tp, uint32_t prog) {
    auto node = db.NewNode(kind);
    if (!node) return -1;
    SetByName(db, kind, node->slot, "sat_id", std::to_string(sat));
    if (kind != kSatNode) SetByName(db, kind, node->slot, "tp_id", std::to_string(tp));
    if (kind == kProgNode) SetByName(db, kind, node->slot, "prog_id", std::to_string(prog));
    return node->slot;
}

// Rounds up to a multiple of 16: 17 becomes 32, while 16 and 0 stay as they are.
size_t RoundUp16(size_t n) { return (n + 15) & ~size_t(15); }

}  // namespace

void FillDatabase(ChannelDatabase& db, int sats, int tpsPerSat, int progsPerTp) {
    // One seed counts across the nodes of every kind, so each node gets the next seed.
    uint32_t seed = 1;
    for (int s = 0; s < sats; ++s) {
        // Satellite ids run 1 to 254 and start again, so the 255th satellite gets id 1; TP and
        // program ids wrap after 1023.
        const uint32_t sat = uint32_t(s % 254) + 1;
        int slot = AddNode(db, kSatNode, sat, 0, 0);
        // The first node the database refuses ends the whole fill; the nodes already added stay.
        if (slot < 0) return;
        SetName(db, kSatNode, slot, "S" + std::to_string(s));
        SetFixedNumbers(db, kSatNode, slot, seed++);
        for (int t = 0; t < tpsPerSat; ++t) {
            const uint32_t tp = uint32_t(t % 1023) + 1;
            slot = AddNode(db, kTpNode, sat, tp, 0);
            if (slot < 0) return;
            SetFixedNumbers(db, kTpNode, slot, seed++);
            for (int p = 0; p < progsPerTp; ++p) {
                slot = AddNode(db, kProgNode, sat, tp, uint32_t(p % 1023) + 1);
                if (slot < 0) return;
                SetName(db, kProgNode, slot, "P" + std::to_string(p));
                SetFixedNumbers(db, kProgNode, slot, seed++);
            }
        }
    }
}

// Copies NodeSize bytes from each slot of the view that has an address; slots without one are left
// out, so the result can be shorter than the view's count.
std::vector<std::vector<uint8_t>> NodeBytes(const ChannelDatabase& db, int kind) {
    std::vector<std::vector<uint8_t>> out;
    const NodeView& view = db.View(kind);
    for (int slot = 0; slot < view.count(); ++slot) {
        const uint8_t* node = db.NodeAddress(kind, slot);
        if (node) out.emplace_back(node, node + db.NodeSize(kind));
    }
    return out;
}

std::vector<std::vector<uint8_t>> AllNodeBytes(const ChannelDatabase& db) {
    std::vector<std::vector<uint8_t>> out;
    for (int kind : {int(kSatNode), int(kTpNode), int(kProgNode)}) {
        auto part = NodeBytes(db, kind);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

std::vector<uint8_t> DefaultBlockBytes(const std::vector<BlockEntry>& entries) {
    ByteWriter w;
    w.u32le(0xF00FF00F);
    w.u16le(uint32_t(entries.size()));
    // A 4-byte mark and a 2-byte count, then 7 bytes per entry (4-byte id, 3-byte address) and a
    // second 4-byte mark, so the first record starts at 10 + 7n: two records of 20 and 30 bytes
    // get addresses 24 and 44.
    uint32_t address = uint32_t(10 + 7 * entries.size());
    for (const BlockEntry& e : entries) {
        w.u32le(e.id);
        w.u24le(address);
        address += uint32_t(e.record.size());
    }
    w.u32le(0x12345678);
    for (const BlockEntry& e : entries) w.bytes(e.record.data(), e.record.size());
    return std::move(w.buffer());
}

std::vector<uint8_t> StoredRecord(ChannelDatabase& db, int kind, uint32_t satId, uint32_t tpId,
                                  uint32_t progId) {
    // The node exists only to be packed and is deleted again afterwards.
    int slot = AddNode(db, kind, satId, tpId, progId);
    if (slot < 0) return {};
    std::vector<uint8_t> out(260);
    // The source length given to PackNode is what is left of the node buffer from this node's
    // offset on; the result is cut to the n bytes packed.
    const uint32_t offset = db.View(kind).slots[size_t(slot)];
    size_t n = PackNode(db.Schema(), kind, out.data(), out.size(), db.NodeAddress(kind, slot),
                        kNodeBufferCapacity + kNodeBufferSpare - offset);
    db.DeleteNode(kind, slot);
    out.resize(n);
    return out;
}

std::vector<uint8_t> UserDataItemBytes(uint8_t itemId, const std::vector<uint8_t>& payload) {
    ByteWriter w;
    // A 16-byte header: the byte 2, the 24-bit big-endian size, a 24-bit next offset left 0 for
    // ChainBytes, and nine zero bytes; the item id then sits at offset 16 and counts as one byte
    // of the size.
    w.u8(2);
    w.u24be(uint32_t(1 + payload.size()));
    w.u24be(0);
    w.fill(0, 9);
    w.u8(itemId);
    w.bytes(payload.data(), payload.size());
    return std::move(w.buffer());
}

std::vector<uint8_t> FavoriteItemBytes(const std::vector<std::string>& names, int nameLength,
                                       std::optional<int> groupCount) {
    // groupCount lets the declared G differ from the number of names written.
    const int g = groupCount.value_or(int(names.size()));
    ByteWriter payload;
    // The length covers the three bytes after it plus G names of S bytes: two 8-byte names give
    // 19, in a 23-byte payload.
    payload.u32le(uint32_t(g * nameLength + 3));
    payload.u8(uint32_t(g) & 0xFF);
    payload.u8(uint32_t(nameLength) & 0xFF);
    payload.u8(0);
    for (std::string name : names) {
        // Each name is cut or padded with NULs to exactly nameLength bytes.
        name.resize(size_t(nameLength), '\0');
        payload.text(name);
    }
    return UserDataItemBytes(1, payload.buffer());
}

std::vector<uint8_t> ChainBytes(const std::vector<std::vector<uint8_t>>& items) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < items.size(); ++i) {
        const size_t start = out.size();
        out.insert(out.end(), items[i].begin(), items[i].end());
        // The last item is neither padded nor relinked, so its own next field ends the chain.
        if (i + 1 == items.size()) break;
        // Each earlier item is zero-padded to a multiple of 16, and its next field, bytes 4 to 6
        // big-endian, gets that padded length: a 40-byte item gets 8 zero bytes and next 48.
        const size_t next = RoundUp16(items[i].size());
        out.resize(start + next, 0);
        out[start + 4] = uint8_t(next >> 16);
        out[start + 5] = uint8_t(next >> 8);
        out[start + 6] = uint8_t(next);
    }
    return out;
}

std::vector<uint8_t> CompressedAreaBytes(const std::vector<uint8_t>& block,
                                         const std::vector<uint8_t>& chain) {
    std::vector<uint8_t> z(compressBound(block.size()));
    uLongf zLength = z.size();
    // A failed compression aborts the test process.
    if (compress2(z.data(), &zLength, block.data(), block.size(), 9) != Z_OK) std::abort();
    z.resize(zLength);
    // The padding after the compressed block is 1 to 16 bytes: 100 compressed bytes put the chain
    // at 128, and 96 also put it at 128, as a full 16 are added.
    const size_t chainStart = 16 + z.size() + 16 - z.size() % 16;
    ByteWriter w;
    // 16-byte header: the byte 1, the compressed size, the chain's offset (0 when there is no
    // chain) and nine zero bytes.
    w.u8(1);
    w.u24be(uint32_t(z.size()));
    w.u24be(chain.empty() ? 0 : uint32_t(chainStart));
    w.fill(0, 9);
    w.bytes(z.data(), z.size());
    w.fill(0, chainStart - w.size());
    w.bytes(chain.data(), chain.size());
    return std::move(w.buffer());
}

ImageBuilder& ImageBuilder::Add(uint32_t id, std::vector<uint8_t> body, bool realCrc) {
    m_chunks.push_back({id, std::move(body), realCrc});
    return *this;
}

ImageBuilder& ImageBuilder::AddUser(const std::vector<uint8_t>& userArea, bool realCrc,
                                    uint32_t id) {
    // The 0x20000 bytes ahead place the user area at the chunk's start plus 128 + 0x20000, that is
    // 0x20080.
    std::vector<uint8_t> body = FirmwareBytes(0x20000, 7);
    body.insert(body.end(), userArea.begin(), userArea.end());
    return Add(id, std::move(body), realCrc);
}

uint32_t ImageBuilder::Offset(size_t i) const {
    uint32_t offset = 0;
    // Each chunk takes its 128-byte header area plus its body; an i past the last chunk gives the
    // size of the whole image.
    for (size_t k = 0; k < i && k < m_chunks.size(); ++k)
        offset += uint32_t(128 + m_chunks[k].body.size());
    return offset;
}

std::vector<uint8_t> ImageBuilder::Build() const {
    std::vector<uint8_t> image;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        const Chunk& c = m_chunks[i];
        const size_t start = image.size();
        const uint32_t size = uint32_t(128 + c.body.size());
        image.resize(start + 128, 0xFF);
        std::memcpy(image.data() + start + 16, "chunk", 6);
        image.insert(image.end(), c.body.begin(), c.body.end());
        // The header pointer is taken only after the body is inserted, since growing the image can
        // move its storage.
        uint8_t* h = image.data() + start;
        StoreU32be(h, c.id);
        StoreU32be(h + 4, size - 16);
        // next holds the chunk's own size, pointing at the chunk after it; the last one has 0.
        StoreU32be(h + 8, i + 1 == m_chunks.size() ? 0 : size);
        // The CRC runs from byte 16 to the chunk's end: the text area and body, none of the four
        // header words.
        const uint32_t crc = Crc32Mpeg2(std::span<const uint8_t>(h + 16, size - 16));
        StoreU32be(h + 12, c.realCrc ? crc : 0x4E435243);
    }
    return image;
}

std::vector<uint8_t> FirmwareBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> out(size);
    uint32_t x = seed * 747796405u + 2891336453u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Every fourth 512-byte block, such as bytes 1536 to 2047, is 0xFF; the rest is xorshift
        // output.
        out[i] = (i / 512) % 4 == 3 ? 0xFF : uint8_t(x);
    }
    return out;
}

TempDir::TempDir() {
    // mkdtemp replaces the XXXXXX in place; when no folder can be made the process aborts.
    std::string pattern = (std::filesystem::temp_directory_path() / "chanforge-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_path, ec);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector writes nothing but still creates or truncates the file; a short write or a
    // failed close gives false, and the file is closed either way.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::vector<uint8_t> out;
    // Whatever ReadWholeFile leaves in the vector is returned; no status is passed on.
    ReadWholeFile(path, out);
    return out;
}

std::set<std::string> FileNamesIn(const std::string& dir) {
    std::set<std::string> names;
    std::error_code ec;
    // With ec, a missing or unreadable folder gives an end iterator, so the set comes back empty.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        if (name[0] != '.') names.insert(std::move(name));
    }
    return names;
}

}  // namespace cf::test
