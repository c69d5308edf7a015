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

// ".udf": a user-database sector image. The favourite groups come from the profile.
bool LoadUserFile(ChannelDatabase& db, const Profile& profile, const std::string& path);
// ".ddf" (compressed, raw = false) or ".ddd" (raw = true).
bool LoadDefaultFile(ChannelDatabase& db, const std::string& path, bool raw);
// The user or default database area of an ".abs" image.
bool LoadUserFromImage(ChannelDatabase& db, const std::string& path);
bool LoadDefaultFromImage(ChannelDatabase& db, const std::string& path);

bool SaveUserFile(ChannelDatabase& db, const std::string& path);
// Creates the default favourite groups from the profile first when the database has none.
bool SaveDefaultFile(ChannelDatabase& db, const Profile& profile, const std::string& path, bool raw);
bool SaveUserIntoImage(ChannelDatabase& db, const std::string& path);
bool SaveDefaultIntoImage(ChannelDatabase& db, const Profile& profile, const std::string& path);

}  // namespace cf
