#pragma once

#include "StbSimulator.h"

#include <string>
#include <vector>

namespace cf {

// What the command line of chanforge-stbsim asks for.
struct StbSimCommandLine {
    StbSimOptions options;
    std::string flashPath;
    bool help = false;
};

// Parses the arguments after the program name. Returns false with a message in
// `error` when an option is unknown, lacks its value or has a bad value.
bool ParseStbSimCommandLine(const std::vector<std::string>& args, StbSimCommandLine& out,
                            std::string& error);

// The text printed for --help.
std::string StbSimUsage();

}  // namespace cf
