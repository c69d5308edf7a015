#pragma once

#include "Command.h"

namespace cf {

// download --port PATH FILE: writes a ".ddf", a ".udf" or the chosen databases
// of an ".abs" image into the receiver's flash.
class DownloadCommand : public Command {
public:
    std::string Name() const override { return "download"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
