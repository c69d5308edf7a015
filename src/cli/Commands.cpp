#include "Command.h"
#include "CompileTemplateCommand.h"
#include "SchemaCommand.h"

namespace cf {

// One line per command, in the order the tool's help lists them.
void RegisterBuiltinCommands(CommandRegistry& registry) {
    registry.Add(std::make_unique<CompileTemplateCommand>());
    registry.Add(std::make_unique<SchemaCommand>());
}

}  // namespace cf
