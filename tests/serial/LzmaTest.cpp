/*
 * Tests the LZMA compressor: it writes a fixed stream header, the SDK's lzma_alone tool decodes
 * its output back to the exact input, and input that would not shrink is refused with the output
 * emptied. Compressible data mixes runs of 0xFF with jittered text, and incompressible data comes
 * from a Mersenne Twister. Both use fixed seeds, so every run sees the same bytes. Tests that
 * decode need lzma_alone on the PATH.
 */
#include "Lzma.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace cf {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Compressible(size_t size)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random(7);
    for (size_t i = 0; i < size; ++i)
        data[i] = (i % 4096 < 1024) ? 0xFF : static_cast<uint8_t>("channel list "[i % 13] + random() % 3);
    return data;
}

std::vector<uint8_t> Random(size_t size)
{
    std::vector<uint8_t> data(size);
    std::mt19937 random(11);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    return data;
}

// Decodes `encoded` with the LZMA SDK's own command-line tool.
bool DecodeWithLzmaAlone(const std::vector<uint8_t>& encoded, std::vector<uint8_t>& decoded)
{
    // The process id in the directory name keeps test processes running side by side from sharing
    // files, and the directory is removed afterwards whether or not decoding worked.
    const fs::path dir = fs::temp_directory_path() / ("chanforge-lzma-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path in = dir / "block.lzma", out = dir / "block.bin";
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(encoded.data()),
                                              static_cast<std::streamsize>(encoded.size()));
    const std::string command = "lzma_alone d '" + in.string() + "' '" + out.string() + "' >/dev/null 2>&1";
    // Success comes from the tool's exit status alone; decoded then gets whatever the output file
    // holds, which may be nothing.
    const bool ok = std::system(command.c_str()) == 0;
    std::ifstream file(out, std::ios::binary);
    decoded.assign(std::istreambuf_iterator<char>(file), {});
    fs::remove_all(dir);
    return ok;
}

bool HaveLzmaAlone() { return std::system("command -v lzma_alone >/dev/null 2>&1") == 0; }

TEST(LzmaTest, StreamHeaderIsTheSdkEncoders)
{
    const std::vector<uint8_t> data = Compressible(100000);
    std::vector<uint8_t> encoded;
    ASSERT_EQ(Compress(data, encoded), kLinkOk);
    ASSERT_GE(encoded.size(), kLzmaHeaderSize);
    EXPECT_LT(encoded.size(), data.size() / 2);
    // Only the first kLzmaHeaderSize bytes are compared, against the bytes the SDK encoder itself
    // writes.
    const std::vector<uint8_t> header(encoded.begin(), encoded.begin() + kLzmaHeaderSize);
    EXPECT_EQ(header, (std::vector<uint8_t>{0x6C, 0x00, 0x00, 0x80, 0x00, 0xA0, 0x86, 0x01, 0, 0, 0, 0, 0}));
}

TEST(LzmaTest, SdkToolDecodesOurStreamsExactly)
{
    ASSERT_TRUE(HaveLzmaAlone()) << "the LZMA SDK tool lzma_alone (package lzma-alone) is needed";
    // The sizes run from less than one 1024-byte block up to 0x50000 bytes (320 KiB).
    for (const size_t size : {size_t{200}, size_t{1024}, size_t{100000}, size_t{0x50000}}) {
        const std::vector<uint8_t> data = Compressible(size);
        std::vector<uint8_t> encoded, decoded;
        ASSERT_EQ(Compress(data, encoded), kLinkOk) << size;
        ASSERT_TRUE(DecodeWithLzmaAlone(encoded, decoded)) << size;
        EXPECT_EQ(decoded, data) << size;
    }
}

TEST(LzmaTest, DataThatWouldGrowIsLeftAlone)
{
    std::vector<uint8_t> encoded = {1, 2, 3};
    // encoded starts with three bytes so that the refusal can be seen to empty it.
    EXPECT_EQ(Compress(Random(4096), encoded), kLinkGenericError);
    EXPECT_TRUE(encoded.empty());
    // An empty input and a 12-byte input are both refused, because the header alone takes 13
    // bytes.
    EXPECT_EQ(Compress({}, encoded), kLinkGenericError);
    EXPECT_EQ(Compress(Compressible(12), encoded), kLinkGenericError);  // smaller than the header
}

TEST(LzmaTest, ResultNeverExceedsTheInputAtTheBoundary)
{
    // Mostly random blocks with a growing compressible head cross from "larger"
    // to "not larger"; every accepted result must fit and decode.
    ASSERT_TRUE(HaveLzmaAlone());
    const std::vector<uint8_t> noise = Random(2048);
    bool crossed = false;
    // Each step adds 2 bytes to the 0xFF head and drops as many noise bytes from the end, so every
    // input stays 2048 bytes long; the loop stops at the first input the compressor accepts.
    for (size_t head = 0; head <= 96; head += 2) {
        std::vector<uint8_t> data(head, 0xFF);
        data.insert(data.end(), noise.begin(), noise.end() - static_cast<long>(head));
        std::vector<uint8_t> encoded;
        const LinkError code = Compress(data, encoded);
        if (code != kLinkOk) {
            EXPECT_EQ(code, kLinkGenericError);
            continue;
        }
        crossed = true;
        EXPECT_LE(encoded.size(), data.size());
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(DecodeWithLzmaAlone(encoded, decoded));
        EXPECT_EQ(decoded, data);
        break;
    }
    EXPECT_TRUE(crossed);
}

}  // namespace
}  // namespace cf
