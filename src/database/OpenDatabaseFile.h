#pragma once

#include <string>
#include <string_view>

#include "ImportSummary.h"

namespace cf {

class ChannelDatabase;
class NavigatorModel;
class Profile;

// The file kinds the editor opens, chosen by the last three characters of a
// path without regard to case; Enigma2 settings by name ("lamedb", "lamedb5",
// "*.xml") or as a folder that exists.
enum class FileKind { Unknown, Udf, Ddf, Ddd, Abs, Txt, Sdx, Enigma2 };
FileKind FileKindOf(std::string_view path);

// Which database area of an "All Code" image a load or save addresses.
enum class DatabaseArea { Default, User };

// What the user chose before an open: the area of an ".abs" image, and for an
// ".sdx" import the audio channel written into every program (0 Left, 1 Right,
// 2 Stereo, 3 Mono) and whether services whose PIDs the list does not know are
// imported (with PIDs 0) or skipped.
struct OpenChoices {
    DatabaseArea area = DatabaseArea::Default;
    int audioChannel = 0;
    bool withoutPids = false;
};

inline constexpr const char* kMsgOpenUnsupported = "not support open the file that you input.";

// Reads path by its kind as the editor's Open does; every front end and every
// command that reads a database goes through here. A database file (".udf",
// ".ddf", ".ddd", the chosen area of an ".abs") is loaded and navigator rebuilt
// from it; a channel list (".txt", ".sdx") is imported into a new database and
// navigator filled as it reads; Enigma2 settings are imported whole and the
// navigator built from them. True when db and navigator show the file. False
// after a message (the reader's own, or kMsgOpenUnsupported for another kind),
// with db reset and navigator empty. summary (if given) tells what an import
// took in and left out; it is empty for a database file.
bool OpenDatabaseFile(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                      const std::string& path, const OpenChoices& choices,
                      ImportSummary* summary = nullptr);

}  // namespace cf
