#pragma once

#include "ChunkTable.h"

#include <array>
#include <span>
#include <cstdint>
#include <string>
#include <vector>

namespace cf {

class Prompter;

// Messages of preparing a download. "\n" is a line break; each "0x%08X" takes
// the receiver's size.
inline constexpr const char* kMsgGetFileBlocksError = "Get File blocks error";
inline constexpr const char* kMsgAbsDefaultTooLarge =
    "Select File default database size large than Slave default database size \n Slave size: "
    "0x%08X";
inline constexpr const char* kMsgAbsUserTooLarge =
    "Select File user database size large than Slave user database size \n Slave size: 0x%08X";
inline constexpr const char* kMsgCantReadFile = "Can't Read Select File!";
inline constexpr const char* kMsgDdfTooLarge =
    "Select default database File size large than Slave default database size \n Slave size: "
    "0x%08X";
inline constexpr const char* kMsgUdfTooLarge =
    "Select user database File size large than Slave user database size \n Slave size: 0x%08X";
inline constexpr const char* kMsgUnrecognizedFileType = "Unrecognize File Type";
// A receiver or a file without the chunk a download needs.
inline constexpr const char* kMsgReceiverNoDefault = "The receiver has no default database chunk.";
inline constexpr const char* kMsgReceiverNoUser = "The receiver has no user database chunk.";
inline constexpr const char* kMsgFileNoDefault = "The selected file has no default database chunk.";
inline constexpr const char* kMsgFileNoUser = "The selected file has no user database chunk.";
inline constexpr const char* kMsgReceiverChunkTooLarge =
    "The receiver announces a database chunk larger than 0x%08X bytes.";

// Largest database chunk a download fills in memory.
inline constexpr uint32_t kMaxDownloadChunk = 0x4000000;
// Size of a chunk's header area, rebuilt for every database sent.
inline constexpr size_t kChunkHeaderAreaSize = 128;
using ChunkHeaderArea = std::array<uint8_t, kChunkHeaderAreaSize>;

// One record of the receiver's chunk table, with the bytes that replace its
// chunk (else the receiver copies the chunk from its own flash).
struct DownloadChunk {
    ChunkInfo info;
    bool replaced = false;
    std::vector<uint8_t> data;
};

// What a download sends: the receiver's chunks in flash order, the positions of
// the database chunks (-1 when absent) and their rebuilt header areas.
struct DownloadPlan {
    std::vector<DownloadChunk> chunks;
    int defaultIndex = -1;
    int userIndex = -1;
    ChunkHeaderArea defaultHeader{};
    ChunkHeaderArea userHeader{};

    // Size of the receiver's default chunk (its next) and user chunk (length + 16).
    uint64_t ReceiverDefaultSize() const;
    uint64_t ReceiverUserSize() const;
    // Drops every replacement.
    void Release();
};

// The ".abs" choices: which databases of an image are sent.
struct AbsChoice {
    bool sendDefault = true;
    bool sendUser = false;
};

// The 128-byte header area of a chunk: 0xFF, then id, length, next and check
// big-endian at 0, 4, 8 and 12 and the three texts at 16, 32 and 48.
ChunkHeaderArea RebuildChunkHeader(const ChunkInfo& info);

// The plan for a receiver's chunk table, without replacements. The database
// chunks are the last records with the ids 0x03FC0100 and 0x04FB0100.
DownloadPlan PlanFromChunkTable(const ChunkTable& table);

// Fills the replacements for `path`, by its last three characters (case-
// sensitive): an ".abs" image's chosen database chunks, a ".ddf" or a ".udf"
// behind the receiver's rebuilt header, each padded with 0xFF to the receiver's
// chunk size. False after showing the message; the plan then holds no replacement.
bool PrepareDownloadData(const std::string& path, const AbsChoice& choice, DownloadPlan& plan,
                         Prompter& prompter);

// The blocks a plan replaces, in flash order.
std::vector<std::span<const uint8_t>> ReplacedBlocks(const DownloadPlan& plan);

// What a download of the ".abs" image `path` will most likely send, before any
// receiver has answered: the plan for a receiver whose chunks are those of the
// image itself (the receiver the image came from). Empty for other kinds and for
// an image that does not walk or fit; shows nothing. A download only uses it to
// start encoding early; what it sends comes from the receiver's own table.
DownloadPlan ForeseeDownload(const std::string& path, const AbsChoice& choice);

// A message with its "0x%08X" filled with `value`.
std::string WithHexSize(const char* format, uint32_t value);

}  // namespace cf
