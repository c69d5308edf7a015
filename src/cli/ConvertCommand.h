#pragma once

#include "Command.h"

namespace cf {

// convert IN OUT [--area user|default]: loads IN by its extension and saves the
// database by OUT's, as the editor's Open and Export do.
class ConvertCommand : public Command {
public:
    std::string Name() const override { return "convert"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
