#include "Crc32Mpeg2.h"

#include <array>

namespace cf {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7u;

using Table = std::array<uint32_t, 256>;

// Table k gives the effect of a byte followed by k zero bytes, so that four bytes
// are folded in with four look-ups (slicing by four) instead of one at a time.
constexpr std::array<Table, 4> BuildTables()
{
    std::array<Table, 4> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t reg = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ kPolynomial : (reg << 1);
        tables[0][i] = reg;
    }
    for (size_t k = 1; k < tables.size(); ++k)
        for (uint32_t i = 0; i < 256; ++i)
            tables[k][i] = (tables[k - 1][i] << 8) ^ tables[0][tables[k - 1][i] >> 24];
    return tables;
}

// Built at compile time, so there is no start-up step and no data race.
constexpr std::array<Table, 4> kTables = BuildTables();

}  // namespace

uint32_t Crc32Mpeg2(uint32_t start, const uint8_t* bytes, long long count)
{
    if (bytes == nullptr || count < 1) return start;
    uint32_t crc = start;
    long long i = 0;
    for (; i + 4 <= count; i += 4) {
        crc ^= (uint32_t{bytes[i]} << 24) | (uint32_t{bytes[i + 1]} << 16) |
               (uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
        crc = kTables[3][crc >> 24] ^ kTables[2][(crc >> 16) & 0xFFu] ^
              kTables[1][(crc >> 8) & 0xFFu] ^ kTables[0][crc & 0xFFu];
    }
    for (; i < count; ++i) crc = (crc << 8) ^ kTables[0][((crc >> 24) ^ bytes[i]) & 0xFFu];
    return crc;
}

uint32_t Crc32Mpeg2(std::span<const uint8_t> data, uint32_t start)
{
    return Crc32Mpeg2(start, data.data(), static_cast<long long>(data.size()));
}

}  // namespace cf
