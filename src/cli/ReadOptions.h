#pragma once

#include <optional>
#include <string>

#include "OpenDatabaseFile.h"

namespace cf {

struct ArgSpec;
struct ParsedArgs;

// Every command that reads a database reads it with OpenDatabaseFile (every kind
// the editor opens) and takes these options for it, so that all commands read a
// file alike.
inline constexpr const char* kReadAreaOptionHelp =
    "  --area AREA     for an \".abs\" image: user or default (default: default)\n";
inline constexpr const char* kReadListOptionsHelp =
    "  --audio-channel CHANNEL\n"
    "                  for an \".sdx\" list or Enigma2 settings: the audio channel of\n"
    "                  every program, left, right, stereo or mono (default: left)\n"
    "  --pidless       for an \".sdx\" list or Enigma2 settings: import services\n"
    "                  without PIDs (with PIDs 0) instead of skipping them\n"
    "                  (Enigma2 settings: a settings folder, its \"lamedb\" or\n"
    "                  \"lamedb5\" with the bouquets beside it, or a satellites\n"
    "                  \".xml\" alone)\n";

// Adds "--audio-channel", "--pidless" and, when withArea, "--area" to spec. A
// command that shows every area of an image itself (info) goes without "--area".
void AddReadOptions(ArgSpec& spec, bool withArea = true);

// Fills choices from the options AddReadOptions added (absent ones keep the
// editor's defaults). False with a one-line reason.
bool ParseReadOptions(const ParsedArgs& parsed, OpenChoices& choices, std::string& error);

// Parses "--audio-channel left|right|stereo|mono" into 0 to 3 (absent: left, the
// editor's choice at start). False with a one-line reason.
bool ParseAudioChannel(const std::optional<std::string>& value, int& channel, std::string& error);

}  // namespace cf
