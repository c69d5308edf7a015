// Chunk-table replies: never more records than the table holds or the reply carries.
#include "ChunkTable.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cf::ChunkTable table;
    // The parse result is ignored, so every check below must hold for rejected replies too.
    cf::ParseChunkTable(data, size, table);
    FUZZ_CHECK(table.count <= cf::ChunkTable::kMaxChunks);
    // Widened to size_t first, so the product cannot wrap before it is compared with the reply
    // length.
    FUZZ_CHECK(size_t{table.count} * cf::ChunkTable::kRecordSize <= size);
    for (uint32_t i = 0; i < table.count; ++i) {
        const cf::ChunkInfo& record = table.records[i];
        FUZZ_CHECK(cf::ChunkInfo::Text(record.text1).size() <= cf::ChunkInfo::kTextSize);
        FUZZ_CHECK(cf::ChunkKind(record.id) >= 0 && cf::ChunkKind(record.id) <= 4);
    }
    // An empty input still calls the lookup, with code 0.
    cf::FlashSizeForCode(size > 0 ? data[0] : 0);
    return 0;
}
