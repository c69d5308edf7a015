#include "Crc32Mpeg2.h"

#include <gtest/gtest.h>

#include <string_view>

namespace cf {
namespace {

std::span<const uint8_t> Bytes(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Crc32Mpeg2Test, CheckValueOfNineDigits)
{
    EXPECT_EQ(Crc32Mpeg2(Bytes("123456789")), 0x0376E6E7u);
}

TEST(Crc32Mpeg2Test, NoBytesGiveTheStartValue)
{
    EXPECT_EQ(Crc32Mpeg2(Bytes("")), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32Mpeg2(0x12345678u, reinterpret_cast<const uint8_t*>("x"), 0), 0x12345678u);
    EXPECT_EQ(Crc32Mpeg2(0x12345678u, reinterpret_cast<const uint8_t*>("x"), -5), 0x12345678u);
}

TEST(Crc32Mpeg2Test, ContinuesAcrossPieces)
{
    const uint32_t first = Crc32Mpeg2(Bytes("1234"));
    EXPECT_EQ(Crc32Mpeg2(Bytes("56789"), first), 0x0376E6E7u);
}

TEST(Crc32Mpeg2Test, KnownVectors)
{
    // A single zero byte and a single 0xFF byte from the register preset.
    const uint8_t zero = 0x00, ff = 0xFF;
    EXPECT_EQ(Crc32Mpeg2(kCrc32Mpeg2Init, &zero, 1), 0x4E08BFB4u);
    EXPECT_EQ(Crc32Mpeg2(kCrc32Mpeg2Init, &ff, 1), 0xFFFFFF00u);
}

// Four bytes at a time must equal one bit at a time, for every length and
// alignment around the four-byte steps.
TEST(Crc32Mpeg2Test, SlicedStepsEqualTheBitwiseDefinition)
{
    uint8_t data[80];
    for (size_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
    const auto bitwise = [](const uint8_t* bytes, size_t count) {
        uint32_t reg = kCrc32Mpeg2Init;
        for (size_t i = 0; i < count; ++i) {
            reg ^= uint32_t{bytes[i]} << 24;
            for (int bit = 0; bit < 8; ++bit) reg = (reg & 0x80000000u) ? (reg << 1) ^ 0x04C11DB7u : reg << 1;
        }
        return reg;
    };
    for (size_t offset = 0; offset < 4; ++offset)
        for (size_t count = 0; offset + count <= sizeof data; ++count)
            ASSERT_EQ(Crc32Mpeg2(kCrc32Mpeg2Init, data + offset, static_cast<long long>(count)),
                      bitwise(data + offset, count))
                << offset << " " << count;
}

}  // namespace
}  // namespace cf
