#pragma once

#include <optional>
#include <string>

#include "DatabaseFileIo.h"

namespace cf {

class ChannelDatabase;
class NavigatorModel;
class Profile;

// True for the channel lists the editor imports: ".txt" and ".sdx" (by the last
// three characters, without regard to case).
bool IsChannelList(const std::string& path);

// Parses "--audio-channel left|right|stereo|mono" into 0 to 3 (absent: left, the
// editor's choice at start). False with a one-line reason.
bool ParseAudioChannel(const std::optional<std::string>& value, int& channel, std::string& error);

// Imports a ".txt" or ".sdx" as the editor's Open does, filling navigator (which
// shows db); every ".sdx" program gets audioChannel. False after the import's
// message, with the tree cleared.
bool ImportChannelList(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                       const std::string& path, int audioChannel);

// Opens any file the editor opens and leaves its tree in navigator: a channel
// list is imported, a database file loaded and its tree built. False after a message.
bool OpenWithNavigator(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                       const std::string& path, ImageArea area, int audioChannel);

}  // namespace cf
