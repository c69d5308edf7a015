#pragma once

#include <string>

namespace cf {

class ChannelDatabase;
class Profile;

// What an Enigma2 import read and what it left out, by reason.
struct Enigma2ImportSummary {
    int satellites = 0;
    int transponders = 0;
    int programs = 0;
    int withoutPids = 0;              // neither a video nor an audio PID, and not asked for
    int otherServiceTypes = 0;        // neither TV nor radio (data, feeds of other kinds)
    int otherSystemTransponders = 0;  // DVB-C, DVB-T and ATSC transponders
    int otherSystemServices = 0;      // services on those
    int unlistedTransponder = 0;      // services whose transponder the lamedb does not list
    int noRoom = 0;                   // beyond 254 satellites, 1023 TPs or 1023 programs of a TP
    int bouquetsBeyondGroups = 0;
    int unsafeBouquetNames = 0;  // index entries that are no plain file name, never opened
    int missingBouquetFiles = 0;
    // True when any service, transponder or bouquet was left out.
    bool LeftOutAny() const;
};

// Starts the message of a settings file that cannot be read; its file, line and
// fault follow.
inline constexpr const char* kMsgEnigma2Unreadable = "Cannot read the Enigma2 settings: ";

// One line that says what was read and, by reason, what was left out (and how
// to include services without PIDs).
std::string Enigma2SummaryText(const Enigma2ImportSummary& summary);

// Replaces db by the Enigma2 settings that path names (a settings folder, its
// lamedb or lamedb5, or a satellites.xml alone): one satellite per orbital
// position, one TP per position, frequency and polarisation, the TV and radio
// services as programs (those without PIDs only when withoutPids), every
// program with audioChannel, and the bouquets as favourite groups. A bad file
// shows kMsgEnigma2Unreadable with its file and line and leaves db untouched;
// false then. Otherwise true, after the summary when anything was left out
// (and "not additionial size to load data." when the database filled up).
bool Enigma2Import(ChannelDatabase& db, const Profile& profile, const std::string& path,
                   int audioChannel, bool withoutPids, Enigma2ImportSummary* summary = nullptr);

}  // namespace cf
