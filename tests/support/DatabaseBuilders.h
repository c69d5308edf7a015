#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChannelDatabase.h"

namespace cf::test {

// Builders for database files and images, so that a test shows the one byte that
// matters. Byte layouts are those the readers expect; tests break them afterwards.

// ---- databases -------------------------------------------------------------------

// Appends sats satellites, each with tpsPerSat TPs, each with progsPerTp programs:
// ids from 1 (satellite ids wrap after 254), short names with their lengths, and
// every plain Number field of the stored fixed part set to a value derived from
// the node's index. Works on any template with the usual field names.
void FillDatabase(ChannelDatabase& db, int sats, int tpsPerSat, int progsPerTp);

// Template bytes of every live node of kind, in view order.
std::vector<std::vector<uint8_t>> NodeBytes(const ChannelDatabase& db, int kind);
// The same for all three kinds (satellites, TPs, programs), for comparing databases.
std::vector<std::vector<uint8_t>> AllNodeBytes(const ChannelDatabase& db);

// ---- default databases -----------------------------------------------------------

// One index entry and its stored record.
struct BlockEntry {
    uint32_t id = 0;
    std::vector<uint8_t> record;  // a stored record (its first 4 bytes are usually id)
};
// A DefaultDbBlock: marks, count, entries with block-relative addresses, records.
std::vector<uint8_t> DefaultBlockBytes(const std::vector<BlockEntry>& entries);
// A stored record of kind packed from a node appended to db with these ids (and
// the node removed again).
std::vector<uint8_t> StoredRecord(ChannelDatabase& db, int kind, uint32_t satId, uint32_t tpId,
                                  uint32_t progId);

// A user-data item with its header (size = 1 + payload bytes, next 0), id and payload.
std::vector<uint8_t> UserDataItemBytes(uint8_t itemId, const std::vector<uint8_t>& payload);
// A favourite-group item: G = names.size() (or groupCount when given), S = nameLength.
std::vector<uint8_t> FavoriteItemBytes(const std::vector<std::string>& names, int nameLength,
                                       std::optional<int> groupCount = std::nullopt);
// Items linked into a chain: each next field set to the item's length rounded up
// to 16 (zero padding between items), the last one 0.
std::vector<uint8_t> ChainBytes(const std::vector<std::vector<uint8_t>>& items);

// A compressed default area: header (C, U), zlib level 9 of block, padding to 16,
// chain (U = 0 when empty). No filler.
std::vector<uint8_t> CompressedAreaBytes(const std::vector<uint8_t>& block,
                                         const std::vector<uint8_t>& chain);

// ---- "All Code" images -----------------------------------------------------------

inline constexpr uint32_t kTestBootId = 0xE3000001;
inline constexpr uint32_t kTestCodeId = 0x02FD0001;
inline constexpr uint32_t kTestDefaultId = 0x03FC0001;
inline constexpr uint32_t kTestUserId = 0x04FB0001;

// An image of chunks, each a 128-byte header area (16-byte header, a text, 0xFF)
// followed by its body. length covers everything behind the 16-byte header, next is
// the chunk's size (0 for the last), check a real CRC or "NCRC".
class ImageBuilder {
public:
    ImageBuilder& Add(uint32_t id, std::vector<uint8_t> body, bool realCrc = false);
    // A user chunk: 0x20000 bytes of receiver data, then the user area.
    ImageBuilder& AddUser(const std::vector<uint8_t>& userArea, bool realCrc = false,
                          uint32_t id = kTestUserId);
    std::vector<uint8_t> Build() const;
    // Offset of chunk i in the built image.
    uint32_t Offset(size_t i) const;

private:
    struct Chunk {
        uint32_t id;
        std::vector<uint8_t> body;
        bool realCrc;
    };
    std::vector<Chunk> m_chunks;
};

// Bytes that look like receiver code, from a seed.
std::vector<uint8_t> FirmwareBytes(size_t size, uint32_t seed);

// ---- files -----------------------------------------------------------------------

// A fresh empty folder for one test, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);
// Names of the entries of dir, hidden ones left out; empty when it is absent.
std::set<std::string> FileNamesIn(const std::string& dir);

}  // namespace cf::test
