#pragma once

#include <iosfwd>

#include "Command.h"
#include "NodeSchema.h"

namespace cf {

// schema [FILE]: prints the four record layouts of a compiled schema or a
// template header.
class SchemaCommand : public Command {
public:
    std::string Name() const override { return "schema"; }
    std::string Summary() const override;
    std::string Help() const override;
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const override;
};

// Writes every kind's layout: record size, column count and one line per
// field in declaration order (kind, width, totalBits, word, bit offset, pos,
// masked).
void PrintSchemaLayouts(const NodeSchema& schema, std::ostream& out);

}  // namespace cf
