#pragma once

#include <string>

#include "ImportSummary.h"

namespace cf {

class ChannelDatabase;
class NavigatorModel;
class Profile;

// Messages of the text import.
inline constexpr const char* kTextOpenFailedMessage = "Open file failed!";
inline constexpr const char* kTextUnicodeMessage = "not unicode format.";
inline constexpr const char* kTextUnrecognizedMessage = "Unrecognized Text File!";

// Builds a new database from a tab-separated channel list (".txt": satellite
// lines starting with "*", program lines, ";" comments; 13 TAB-ended fields
// per line, CR LF line ends) and fills navigator, which shows db, as it goes.
// Reading stops silently at the first line that cannot be read. Returns false,
// after its message, when the file cannot be opened or starts with a UTF-16
// byte-order mark, or a program line comes before any satellite; false without
// a message when the database is full. On false the caller clears the tree.
// On true, summary (if given) counts the programs and the lines left unread.
bool ImportTextFile(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                    const std::string& path, ImportSummary* summary = nullptr);

}  // namespace cf
