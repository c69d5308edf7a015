#include "ChunkTable.h"

#include <ByteIo.h>

#include <algorithm>
#include <cstring>

namespace cf {

namespace {

// Copies the string at `from` (at most 16 bytes, ending at its first zero byte,
// which is copied too); bytes behind it keep their fill.
void CopyText(const uint8_t* from, std::array<uint8_t, ChunkInfo::kTextSize>& to)
{
    for (size_t i = 0; i < to.size(); ++i) {
        to[i] = from[i];
        if (from[i] == 0) break;
    }
}

ChunkInfo ParseRecord(ByteReader& reader)
{
    ChunkInfo info;
    const uint8_t* record = reader.current();
    info.text1.fill(0xFF);
    info.text2.fill(0xFF);
    info.text3.fill(0xFF);
    reader.u32be(info.id);
    reader.u32be(info.length);
    reader.u32be(info.next);
    reader.u32be(info.check);
    CopyText(record + 16, info.text1);
    CopyText(record + 32, info.text2);
    CopyText(record + 48, info.text3);
    reader.skip(ChunkTable::kRecordSize - 16);
    // These kinds are never checked by the receiver, whatever their header says.
    const int kind = ChunkKind(info.id);
    if (kind == 1 || kind == 4) info.check = kNoCrcCheck;
    info.data = nullptr;
    return info;
}

}  // namespace

std::string ChunkInfo::Text(const std::array<uint8_t, kTextSize>& field)
{
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

int ChunkKind(uint32_t id)
{
    switch (id >> 16) {
    case 0xE300: return 1;
    case 0x02FD: return 2;
    case 0x03FC: return 3;
    case 0x04FB: return 4;
    default: return 0;
    }
}

uint32_t FlashSizeForCode(uint32_t flashSizeCode)
{
    switch (flashSizeCode) {
    case 1: case 2: case 7: case 10: return 0x80000;
    case 3: case 4: case 8: case 9: case 11: case 13: return 0x100000;
    case 5: case 6: case 12: case 14: case 15: case 16: return 0x200000;
    default: return 0;
    }
}

void ParseChunkTable(const uint8_t* bytes, size_t count, ChunkTable& table)
{
    table = ChunkTable{};
    if (bytes == nullptr) return;
    ByteReader reader(bytes, count);
    uint8_t code = 0, extra = 0;
    if (!reader.u8(code)) return;
    table.flashSize = FlashSizeForCode(code);
    if (!reader.u8(extra)) return;
    table.extra = extra;
    // Records beyond the table's room are left out rather than overrunning it.
    const size_t records = std::min(reader.remaining() / ChunkTable::kRecordSize, ChunkTable::kMaxChunks);
    for (size_t i = 0; i < records; ++i)
        table.records[i] = ParseRecord(reader);
    table.count = static_cast<uint32_t>(records);
}

}  // namespace cf
