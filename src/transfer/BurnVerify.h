#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "DownloadData.h"
#include "OpenDatabaseFile.h"
#include "StbProtocol.h"

namespace cf {

class StbCommand;
class TransferUi;

inline constexpr const char* kMsgVerifyFailed =
    "Verifying failed: the receiver's flash does not hold what was sent.";
inline constexpr const char* kMsgVerifyDiffers =
    "The %s database differs from what was sent at byte 0x%llX of its chunk (flash address "
    "0x%08llX).";
inline constexpr const char* kMsgVerifyNotRead =
    "Verifying failed: the burned %s database could not be read back (%s).";
inline constexpr const char* kMsgVerifyBackup = "The backup made before the download is %s: %s";
inline constexpr const char* kMsgVerifyNoBackup =
    "No backup of the %s database was made before the download.";
inline constexpr const char* kMsgVerifyCanceled =
    "The download was burned, but verifying it was cancelled: the flash was not checked.\n"
    "The receiver was not restarted; its command line still waits.";
inline constexpr const char* kMsgVerifyNoReboot =
    "The receiver was not restarted; its command line still waits.";

// A database chunk a download replaced and where the receiver burns it: at the
// sum of the `next` distances of the chunks before it, as many bytes as were
// sent (the database padded to the receiver's chunk size).
struct SentChunk {
    DatabaseArea area = DatabaseArea::Default;
    uint64_t address = 0;
    std::span<const uint8_t> bytes;
};

// The replaced chunks of `plan`, in flash order.
std::vector<SentChunk> SentChunks(const DownloadPlan& plan);

// The first offset at which `read` differs from `sent`; a read of another
// length differs where the shorter one ends. None when both are equal.
std::optional<uint64_t> FirstDifference(std::span<const uint8_t> sent,
                                        std::span<const uint8_t> read);

// What reading back a burn found.
struct BurnCheck {
    enum class Result { Same, Differs, NotRead, Canceled };
    struct Difference {
        DatabaseArea area = DatabaseArea::Default;
        uint64_t offset = 0;   // in the chunk
        uint64_t address = 0;  // in the flash
    };
    Result result = Result::Same;
    uint64_t bytes = 0;  // bytes read back and compared
    std::vector<Difference> differences;
    // NotRead: the chunk not read and why.
    DatabaseArea unread = DatabaseArea::Default;
    std::string reason;
};

// After a burn: reads every chunk of `sent` back from the receiver's flash
// with the upload's dump (one ranged dump each; from a receiver below protocol
// 2.0, which dumps only its whole flash, one whole dump) and compares it byte
// for byte with what was sent. Every chunk is compared even after one differs.
BurnCheck CheckBurn(StbCommand& command, uint32_t protocolVersion,
                    const std::vector<SentChunk>& sent, const ProgressCallback& progress,
                    const CancelCallback& cancel);

// The message for a check that did not find the flash as sent: each database
// that differs or could not be read, the backup of it among `backups` with
// how this front end restores it (or that there is none), and that the
// receiver still waits at its command line.
std::string VerifyFailureMessage(const BurnCheck& check, const std::vector<std::string>& backups,
                                 const TransferUi& ui);

}  // namespace cf
