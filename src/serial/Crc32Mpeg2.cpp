#include "Crc32Mpeg2.h"

#include <array>

namespace cf {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

constexpr std::array<uint32_t, 256> BuildTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : (reg << 1);
        table[i] = reg;
    }
    return table;
}

// Built at compile time, so there is no start-up step and no data race.
constexpr std::array<uint32_t, 256> kTable = BuildTable();

}  // namespace

uint32_t Crc32Mpeg2(uint32_t start, const uint8_t* bytes, long long count)
{
    if (bytes == nullptr || count < 1) return start;
    uint32_t crc = start;
    for (long long i = 0; i < count; ++i)
        crc = (crc << 8) ^ kTable[((crc >> 24) ^ bytes[i]) & 0xFFu];
    return crc;
}

uint32_t Crc32Mpeg2(std::span<const uint8_t> data, uint32_t start)
{
    return Crc32Mpeg2(start, data.data(), static_cast<long long>(data.size()));
}

}  // namespace cf
