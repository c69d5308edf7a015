#include "Lzma.h"

#include <lzma.h>

#include <algorithm>

namespace cf {

namespace {

// Normal-mode preset of the SDK encoder's default level; lc, lp, pb and the
// dictionary are set below.
constexpr uint32_t kPreset = 5;
constexpr uint32_t kMinDictionary = 4096;
// Output produced between two looks at the stop flag: a few milliseconds of work.
constexpr size_t kStopCheckBytes = 16 * 1024;

void WriteHeader(uint8_t* out, uint64_t size)
{
    out[0] = kLzmaProperties;
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(kLzmaDictionarySize >> (8 * i));
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

bool InitEncoder(lzma_stream& stream, lzma_options_lzma& options, uint64_t size)
{
    if (lzma_lzma_preset(&options, kPreset)) return false;
    options.lc = 0;
    options.lp = 2;
    options.pb = 2;
    // The header announces the full dictionary; the encoder needs no more than
    // the block itself, which keeps its memory small for small blocks.
    options.dict_size = static_cast<uint32_t>(
        std::clamp<uint64_t>(size, kMinDictionary, kLzmaDictionarySize));
    options.ext_flags = 0;  // the size is known: no end marker
    options.ext_size_low = static_cast<uint32_t>(size);
    options.ext_size_high = static_cast<uint32_t>(size >> 32);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options},
                                   {LZMA_VLI_UNKNOWN, nullptr}};
    return lzma_raw_encoder(&stream, filters) == LZMA_OK;
}

}  // namespace

LinkError Compress(std::span<const uint8_t> input, std::vector<uint8_t>& encoded,
                   const std::atomic<bool>& stop)
{
    encoded.clear();
    if (input.size() < kLzmaHeaderSize) return kLinkGenericError;
    lzma_stream stream = LZMA_STREAM_INIT;
    lzma_options_lzma options{};
    if (!InitEncoder(stream, options, input.size())) {
        lzma_end(&stream);
        return kLinkEncoderFailed;
    }
    // One spare byte tells "exactly as large as the input" from "larger".
    std::vector<uint8_t> out(input.size() + 1);
    WriteHeader(out.data(), input.size());
    stream.next_in = input.data();
    stream.avail_in = input.size();
    stream.next_out = out.data() + kLzmaHeaderSize;
    size_t room = out.size() - kLzmaHeaderSize;
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && room > 0 && !stop.load(std::memory_order_relaxed)) {
        stream.avail_out = std::min(room, kStopCheckBytes);
        const size_t offered = stream.avail_out;
        ret = lzma_code(&stream, LZMA_FINISH);
        room -= offered - stream.avail_out;
    }
    const size_t produced = kLzmaHeaderSize + static_cast<size_t>(stream.total_out);
    lzma_end(&stream);
    if (ret == LZMA_OK && room > 0) return kLinkUserCanceled;  // stopped before the end
    if (ret == LZMA_OK || produced > input.size()) return kLinkGenericError;  // did not fit
    if (ret != LZMA_STREAM_END) return kLinkEncoderFailed;
    out.resize(produced);
    encoded = std::move(out);
    return kLinkOk;
}

LinkError Compress(std::span<const uint8_t> input, std::vector<uint8_t>& encoded)
{
    const std::atomic<bool> never{false};
    return Compress(input, encoded, never);
}

}  // namespace cf
