#pragma once

#include "Command.h"

namespace cf {

// compile-template HEADER [-o FILE]: parses a template header as the editor
// does at its first start and writes the compiled schema.
class CompileTemplateCommand : public Command {
public:
    std::string Name() const override { return "compile-template"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
