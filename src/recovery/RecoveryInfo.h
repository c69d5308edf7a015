#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cf {

// The side file of a recovery copy: which file the unsaved edits belong to,
// when the copy was written, and the names of the files that hold it. One
// "key=value" line each after a first line naming the format; values escape
// '%', CR and LF as %25, %0D and %0A so that any path fits on its line.
struct RecoveryInfo {
    std::string originalPath;  // the open file the edits belong to
    std::string kind;          // its extension as the editor keeps it ("udf", "abs", "txt"...)
    int64_t writtenAt = 0;     // seconds since the epoch
    std::string snapshotFile;  // the database as a plain default database (".ddd")
    std::string userDataFile;  // favourite groups and further user data; "" when none
};

inline constexpr const char* kRecoveryInfoHeader = "ChanForge recovery 1";

std::string FormatRecoveryInfo(const RecoveryInfo& info);

// False when the first line is not kRecoveryInfoHeader or the path, the kind or
// the snapshot is missing; file names that leave the folder are refused.
bool ParseRecoveryInfo(std::string_view text, RecoveryInfo& out);

}  // namespace cf
