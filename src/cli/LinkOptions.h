#pragma once

#include <string>

#include "LinkSettings.h"

namespace cf {

struct ParsedArgs;

// The link options of the transfer commands.
inline constexpr const char* kLinkOptionsHelp =
    "  --port PATH          serial device leading to the receiver (required)\n"
    "  --baud N             bits per second (default 115200)\n"
    "  --trans-format 1|2   protocol for a receiver that reports no version\n"
    "                       (1: version 1.0, whole flash only; 2: version 2.0; default 1)\n";

// Reads --port (required), --baud and --trans-format into settings. False with
// a one-line reason.
bool ParseLinkOptions(const ParsedArgs& args, LinkSettings& settings, std::string& error);

}  // namespace cf
