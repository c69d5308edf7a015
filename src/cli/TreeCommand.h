#pragma once

#include <iosfwd>

#include "Command.h"

namespace cf {

class NavigatorModel;

// tree FILE [--area user|default] [--audio-channel CHANNEL] [--nodes]: the
// navigator tree of a file as the editor shows it after opening it.
class TreeCommand : public Command {
public:
    std::string Name() const override { return "tree"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

// One line per item, indented two blanks per level, every item expanded. With
// nodes, each line also shows the item's node and the number of programs that
// selecting it lists.
void WriteNavigatorTree(NavigatorModel& navigator, bool nodes, std::ostream& out);

}  // namespace cf
