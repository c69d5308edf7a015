#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cf {

// The options a command accepts.
struct ArgSpec {
    std::set<std::string> valueOptions;  // take a value: "-o FILE", "--schema=FILE"
    std::set<std::string> flags;         // stand alone: "--json"
    size_t minPositionals = 0;
    size_t maxPositionals = 0;
};

// A parsed command line. An option given twice keeps its last value.
struct ParsedArgs {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    std::optional<std::string> Value(const std::string& option) const;
    bool Flag(const std::string& flag) const { return flags.count(flag) != 0; }
};

// Splits args by spec. "--" ends the options; "-" alone is a positional.
// False with a one-line reason for an unknown option, a missing value or a
// wrong number of positionals.
bool ParseArgs(const std::vector<std::string>& args, const ArgSpec& spec, ParsedArgs& out,
               std::string& error);

}  // namespace cf
