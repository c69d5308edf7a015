#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OpenDatabaseFile.h"

namespace cf {

class ChannelDatabase;
class Profile;

// Which database of an ".abs" image a command reads or writes (the editor's
// "Select Data Base" choice, preselected on the default database).
using ImageArea = DatabaseArea;

// Parses "--area user|default" (absent: Default). False with a one-line reason.
bool ParseImageArea(const std::optional<std::string>& value, ImageArea& area, std::string& error);

// Saves by the target's extension as the editor's Export does: ".udf", ".ddf" and
// ".ddd" are written whole; an existing ".abs" takes the database into its area; a
// missing ".abs" is first copied from source when source is an ".abs" too, and
// removed again when the save fails. Other targets show "Not Support Save as \"%s\"
// File" or "Not Support Save \"%s\" As \"%s\" File". False after a message.
bool SaveDatabaseFile(ChannelDatabase& db, const Profile& profile, const std::string& source,
                      const std::string& target, ImageArea area);

}  // namespace cf
