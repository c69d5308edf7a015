// The chunk walk of "All Code" (".abs") images and the database areas taken from
// it: every chunk header the walk reports lies inside the image.
#include <span>

#include "AllCodeImage.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> image(data, size);
    // A small next bound lets short inputs reach chains of several chunks.
    for (uint32_t maxNext : {cf::kMaxChunkDistance, uint32_t{0x400}}) {
        cf::ImageChunks walk;
        const int count = cf::ParseImageChunks(image, walk, maxNext);
        FUZZ_CHECK(count >= 0);
        if (count == 0) continue;
        FUZZ_CHECK(walk.error == cf::ChunkWalkError::None);
        for (const cf::ImageChunk& chunk : walk.chunks)
            FUZZ_CHECK(size_t{chunk.offset} + cf::kChunkHeaderArea <= size);
        cf::AreasOf(walk, size);
    }
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    cf::ParseImage(f.db, image);
    return 0;
}
