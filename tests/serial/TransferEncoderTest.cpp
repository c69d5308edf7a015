// Encoding ahead of a transfer: the streams are those of an encoding on the
// spot, every worker is stopped and joined, and the figures are measured
// shares, never differences.
#include "FlashImageBuilder.h"
#include "Lzma.h"
#include "TransferEncoder.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace cf {
namespace {

std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random(3);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    return data;
}

// liblzma's single-call encoder with the receiver's settings: the reference
// stream, made without our slicing, stop flag or worker thread.
std::vector<uint8_t> SingleCallStream(const std::vector<uint8_t>& input)
{
    lzma_options_lzma options{};
    lzma_lzma_preset(&options, 5);
    options.lc = 0;
    options.lp = 2;
    options.pb = 2;
    options.dict_size = std::clamp<uint32_t>(static_cast<uint32_t>(input.size()), 4096, kLzmaDictionarySize);
    options.ext_flags = 0;
    options.ext_size_low = static_cast<uint32_t>(input.size());
    options.ext_size_high = 0;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    std::vector<uint8_t> out(kLzmaHeaderSize + input.size() * 2 + 1024);
    size_t produced = kLzmaHeaderSize;
    EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, input.data(), input.size(), out.data(), &produced,
                                     out.size()),
              LZMA_OK);
    out.resize(produced);
    // Header: properties, dictionary size and uncompressed size, little-endian.
    out[0] = kLzmaProperties;
    for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<uint8_t>(kLzmaDictionarySize >> (8 * i));
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(uint64_t{input.size()} >> (8 * i));
    return out;
}

const CancelCallback kNever = [] { return 0; };

TEST(TransferEncoderTest, StreamsEqualTheSingleCallEncoders)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        LinkError code;
    };
    const Case cases[] = {
        {"firmware 600 KiB", FlashImageBuilder::FirmwareLike(0x96000, 4), kLinkOk},
        {"erased 64 KiB", std::vector<uint8_t>(0x10000, 0xFF), kLinkOk},
        {"noise grows", Noise(0x8000), kLinkGenericError},
        {"shorter than the header", {1, 2, 3}, kLinkGenericError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> onTheSpot, ahead;
        ASSERT_EQ(Compress(c.data, onTheSpot), c.code);
        TransferEncoder encoder;
        encoder.Prepare({c.data});
        ASSERT_EQ(encoder.Encode(c.data, ahead, kNever), c.code);
        EXPECT_EQ(ahead, onTheSpot);
        if (c.code == kLinkOk) EXPECT_EQ(onTheSpot, SingleCallStream(c.data));
        else EXPECT_TRUE(ahead.empty());
    }
}

TEST(TransferEncoderTest, EachTransferTakesTheJobOfItsOwnBytes)
{
    const std::vector<uint8_t> first = FlashImageBuilder::FirmwareLike(0x20000, 1);
    const std::vector<uint8_t> second = FlashImageBuilder::FirmwareLike(0x20000, 2);
    const std::vector<uint8_t> unprepared = FlashImageBuilder::FirmwareLike(0x20000, 3);
    TransferEncoder encoder;
    encoder.Prepare({first, second});
    EXPECT_EQ(encoder.Pending(), 2u);

    std::vector<uint8_t> encoded, expected;
    ASSERT_EQ(encoder.Encode(second, encoded, kNever), kLinkOk);
    ASSERT_EQ(Compress(second, expected), kLinkOk);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(encoder.Pending(), 1u);

    // Bytes nobody prepared are encoded now, with the same result as ever.
    ASSERT_EQ(encoder.Encode(unprepared, encoded, kNever), kLinkOk);
    ASSERT_EQ(Compress(unprepared, expected), kLinkOk);
    EXPECT_EQ(encoded, expected);
    EXPECT_EQ(encoder.Pending(), 1u);

    // A new plan keeps the job of a block it still holds and stops the others.
    encoder.Prepare({unprepared, first});
    EXPECT_EQ(encoder.Pending(), 2u);
    encoder.Prepare({});
    EXPECT_EQ(encoder.Pending(), 0u);
}

TEST(TransferEncoderTest, CancelStopsTheWaitAndTheWorker)
{
    // Large enough that the encoding is still running when the cancel comes.
    const std::vector<uint8_t> big = FlashImageBuilder::FirmwareLike(0x800000, 5);
    TransferEncoder encoder;
    encoder.Prepare({big});
    std::vector<uint8_t> encoded = {1};
    EXPECT_EQ(encoder.Encode(big, encoded, [] { return 1; }), kLinkUserCanceled);
    EXPECT_TRUE(encoded.empty());
    EXPECT_EQ(encoder.Pending(), 0u);

    // A stop flag that is already set ends the encoder before its first slice.
    const std::atomic<bool> stop{true};
    EXPECT_EQ(Compress(big, encoded, stop), kLinkUserCanceled);
    EXPECT_TRUE(encoded.empty());

    // Running jobs are stopped and joined on demand, or by their owner as it goes.
    TransferEncoder leaving;
    leaving.Prepare({big, FlashImageBuilder::FirmwareLike(0x800000, 6)});
    leaving.StopAll();
    EXPECT_EQ(leaving.Pending(), 0u);
    encoder.Prepare({big});
    EXPECT_EQ(encoder.Pending(), 1u);
}

// The encoder's CPU time is taken on its own thread and the transfer's wait
// inside the call, so every share is a measurement of its own.
TEST(TransferEncoderTest, FiguresAreMeasuredShares)
{
    const std::vector<uint8_t> data = FlashImageBuilder::FirmwareLike(0x40000, 7);
    TransferEncoder encoder;
    encoder.Prepare({data});
    std::vector<uint8_t> encoded;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(encoder.Encode(data, encoded, kNever), kLinkOk);
    const double call = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const EncodingFigures figures = encoder.LastFigures();
    EXPECT_GT(figures.seconds, 0.0);
    EXPECT_GT(figures.cpuSeconds, 0.0);
    EXPECT_GE(figures.waitSeconds, 0.0);
    EXPECT_LE(figures.waitSeconds, call);
}

}  // namespace
}  // namespace cf
