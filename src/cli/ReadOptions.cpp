/*
 * Declares and parses the read options that every database-reading command shares, turning them
 * into an OpenChoices.
 */
#include "ReadOptions.h"

#include "ArgParser.h"
#include "DatabaseFileIo.h"

namespace cf {

namespace {

// The position in the array is the channel number: left 0, right 1, stereo 2, mono 3.
constexpr const char* kAudioChannelWords[] = {"left", "right", "stereo", "mono"};

}  // namespace

void AddReadOptions(ArgSpec& spec, bool withArea) {
    spec.valueOptions.insert("--audio-channel");
    spec.flags.insert("--pidless");
    if (withArea) spec.valueOptions.insert("--area");
}

bool ParseReadOptions(const ParsedArgs& parsed, OpenChoices& choices, std::string& error) {
    // Resets choices first, so fields from an earlier parse never survive and absent options keep
    // OpenChoices' defaults.
    choices = OpenChoices{};
    choices.withoutPids = parsed.Flag("--pidless");
    // The area is checked first; when it fails, the audio channel is not parsed.
    return ParseImageArea(parsed.Value("--area"), choices.area, error) &&
           ParseAudioChannel(parsed.Value("--audio-channel"), choices.audioChannel, error);
}

bool ParseAudioChannel(const std::optional<std::string>& value, int& channel, std::string& error) {
    // Set before any check, so an absent option leaves channel 0, which is left.
    channel = 0;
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

}  // namespace cf
