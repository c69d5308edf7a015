#pragma once

#include <string>

namespace cf {

class ChannelDatabase;
class Profile;

// Loaders and savers of the database files and of the two database areas of an
// "All Code" (".abs") image. Each returns true on success; on failure it has
// shown its own message through the database's prompter. A loader that fails
// leaves the database reset (never half loaded); a saver that fails leaves the
// target file as it was.

inline constexpr const char* kMsgUnrecognizedBin = "Unrecognized bin file";
// A ".udf" (or the user area of an image) that does not mount as a sector image.
inline constexpr const char* kMsgBadUserDatabase = "Unrecognized user database";
// Followed by the path in double quotes.
inline constexpr const char* kMsgCannotRead = "Cannot read file ";
inline constexpr const char* kMsgCannotWrite = "Cannot write file ";

// ".udf": a user-database sector image. The favourite groups come from the profile.
bool LoadUserFile(ChannelDatabase& db, const Profile& profile, const std::string& path);
// ".ddf" (compressed, raw = false) or ".ddd" (raw = true).
bool LoadDefaultFile(ChannelDatabase& db, const std::string& path, bool raw);
// The user or default database area of an ".abs" image.
bool LoadUserFromImage(ChannelDatabase& db, const std::string& path);
bool LoadDefaultFromImage(ChannelDatabase& db, const std::string& path);

bool SaveUserFile(ChannelDatabase& db, const std::string& path);
// The compressed form carries the favourite groups: the profile's default set is
// created first when the database has none. ".ddd" is the plain uncompressed block.
bool SaveDefaultFile(ChannelDatabase& db, const Profile& profile, const std::string& path, bool raw);
// Into an existing ".abs": only the database area changes (and, for the default
// area, the default chunk's length and check; for the user area, a real CRC of the
// user chunk is recomputed so the image stays readable).
bool SaveUserIntoImage(ChannelDatabase& db, const std::string& path);
bool SaveDefaultIntoImage(ChannelDatabase& db, const Profile& profile, const std::string& path);

}  // namespace cf
