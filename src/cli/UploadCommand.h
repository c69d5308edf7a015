#pragma once

#include "Command.h"

namespace cf {

// upload --port PATH OUT: reads the receiver's whole flash (OUT.abs), its user
// database (OUT.udf) or its default database (OUT.ddf) into OUT.
class UploadCommand : public Command {
public:
    std::string Name() const override { return "upload"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
