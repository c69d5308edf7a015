/*
 * Declares the reorder command, a ListFileCommand that reuses its option parsing, file opening and
 * saving.
 */
#pragma once

#include "ListFileCommand.h"

namespace cf {

class ReorderCommand : public ListFileCommand {
public:
    std::string Name() const override { return "reorder"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
