#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cf {

class ChannelDatabase;
class Profile;

// Which database of an ".abs" image a command reads or writes (the editor's
// "Select Data Base" choice, preselected on the default database).
enum class ImageArea { Default, User };

// Parses "--area user|default" (absent: Default). False with a one-line reason.
bool ParseImageArea(const std::optional<std::string>& value, ImageArea& area, std::string& error);

// Loads path by its last three characters (without regard to case) as the
// editor's Open does. False after the loader's or "not support open the file that
// you input." has been shown; the database is then reset.
bool LoadDatabaseFile(ChannelDatabase& db, const Profile& profile, const std::string& path,
                      ImageArea area);

// True when LoadDatabaseFile has a loader for path's extension.
bool CanLoadDatabaseFile(const std::string& path);

// Saves by the target's extension as the editor's Export does: ".udf", ".ddf" and
// ".ddd" are written whole; an existing ".abs" takes the database into its area; a
// missing ".abs" is first copied from source when source is an ".abs" too, and
// removed again when the save fails. Other targets show "Not Support Save as \"%s\"
// File" or "Not Support Save \"%s\" As \"%s\" File". False after a message.
bool SaveDatabaseFile(ChannelDatabase& db, const Profile& profile, const std::string& source,
                      const std::string& target, ImageArea area);

inline constexpr const char* kMsgNotSupportOpen = "not support open the file that you input.";

}  // namespace cf
