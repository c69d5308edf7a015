/*
 * Routes a path by its extension. ".sdx" goes to SatCodexImport, ".txt" to ImportTextFile, and
 * anything else to LoadDatabaseFile followed by a tree build. ParseAudioChannel turns the option
 * word into the index that the ".sdx" import receives.
 */
#include "ChannelListImport.h"

#include "ChannelDatabase.h"
#include "FileUtil.h"
#include "NavigatorModel.h"
#include "SatCodexImport.h"
#include "TextFileImport.h"

namespace cf {

namespace {

// The position gives the index: left 0, right 1, stereo 2, mono 3. Matching is exact and
// case-sensitive.
constexpr const char* kAudioChannelWords[] = {"left", "right", "stereo", "mono"};

}  // namespace

bool IsChannelList(const std::string& path) {
    const std::string ext = LowerExtension3(path);
    return ext == "txt" || ext == "sdx";
}

bool ParseAudioChannel(const std::optional<std::string>& value, int& channel, std::string& error) {
    // Left is set first, so an absent value and a rejected one both leave channel at left.
    channel = kAudioLeft;
    if (!value) return true;
    for (int i = 0; i < 4; ++i) {
        if (*value == kAudioChannelWords[i]) {
            channel = i;
            return true;
        }
    }
    error = "--audio-channel takes left, right, stereo or mono, not '" + *value + "'";
    return false;
}

bool ImportChannelList(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                       const std::string& path, int audioChannel) {
    // SatCodexImport counts as success when its result is nonzero.
    const bool imported = LowerExtension3(path) == "sdx"
                              ? SatCodexImport(db, navigator, profile, path, audioChannel) != 0
                              : ImportTextFile(db, navigator, profile, path);
    // Clearing on failure keeps a partly built tree from staying in navigator.
    if (!imported) navigator.ClearNavigatorTree();
    return imported;
}

bool OpenWithNavigator(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                       const std::string& path, ImageArea area, int audioChannel) {
    if (IsChannelList(path)) return ImportChannelList(db, navigator, profile, path, audioChannel);
    // A failed load returns before the navigator is touched.
    if (!LoadDatabaseFile(db, profile, path, area)) return false;
    navigator.BuildNavigatorTree();
    return true;
}

}  // namespace cf
