#pragma once

#include <cstddef>
#include <string>

#include "ImportSummary.h"

namespace cf {

class ChannelDatabase;
class NavigatorModel;
class Profile;

// Messages of the SatCodex import.
inline constexpr const char* kSdxOpenFailedMessage = "Open Sdx file fail!";
inline constexpr const char* kSdxDatabaseFullMessage = "not additionial size to load data.";

// A SatCodex file is a sequence of text records, one per program, each ended by
// an LF: 128 bytes in version 103 files, 133 in version 105 files (whose names
// run five bytes longer). The columns stand at the same offsets in both.

// The audio channel every imported program receives: 0 Left, 1 Right, 2 Stereo, 3 Mono.
enum AudioChannel : int { kAudioLeft = 0, kAudioRight = 1, kAudioStereo = 2, kAudioMono = 3 };

// What the dialog before an import sets: the audio channel of every program and
// whether services without PIDs are imported.
struct SdxImportDefaults {
    int audioChannel = kAudioLeft;
    bool withoutPids = false;
    bool operator==(const SdxImportDefaults&) const = default;
};

// The profile remembers "Import services without PIDs" (off until the user
// turns it on, so that such services are skipped as they always were).
inline constexpr const char* kSdxImportSection = "SatCodex Import";
inline constexpr const char* kSdxWithoutPidsEntry = "Import Services Without PIDs";
bool ImportWithoutPidsFromProfile(const Profile& profile);
void StoreImportWithoutPids(Profile& profile, bool withoutPids);

// Replaces db by the satellites, TPs and programs of a SatCodex (".sdx") file
// and fills navigator, which shows db, as it reads. Every program gets
// audioChannel. A TV record without a video PID or a radio record without an
// audio PID is skipped, unless withoutPids: then it imports with its PIDs 0
// (the receiver finds them from the service ID when it tunes). Returns 1 when the file was read
// (also when a full database stopped it early, after "not additionial size to load data."), 0 for
// an empty path or, after "Open Sdx file fail!", a file that cannot be opened. When the file was
// read, summary (if given) counts the programs and the skipped services.
int SatCodexImport(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                   const std::string& path, int audioChannel, bool withoutPids = false,
                   ImportSummary* summary = nullptr);

}  // namespace cf
