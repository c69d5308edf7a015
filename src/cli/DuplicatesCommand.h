/*
 * Declares the duplicates command as a ListFileCommand, so it uses that base's Prepare, Open and
 * Save helpers.
 */
#pragma once

#include "ListFileCommand.h"

namespace cf {

class DuplicatesCommand : public ListFileCommand {
public:
    std::string Name() const override { return "duplicates"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

}  // namespace cf
