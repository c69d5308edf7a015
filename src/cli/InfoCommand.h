#pragma once

#include "Command.h"

namespace cf {

// info FILE: what a database file or an "All Code" image holds: its kind and
// size; for an image every chunk and the two database areas; for each database
// the numbers of satellites, TPs and programs and the favourite-group names.
class InfoCommand : public Command {
public:
    std::string Name() const override { return "info"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
