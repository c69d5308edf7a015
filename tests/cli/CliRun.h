#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "Command.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf::test {

// Runs one chanforge-cli command line in process with the bundled template:
// out and err are emptied first, the editor's messages go to err and every
// question is answered No; binDir and configDir stand for the folders where
// the compiled schema is looked for.
inline int RunCliCommand(const CommandRegistry& registry, std::vector<std::string> args,
                         std::ostringstream& out, std::ostringstream& err,
                         const std::string& binDir, const std::string& configDir) {
    out.str("");
    err.str("");
    args.insert(args.end(), {"--schema", BundledTemplatePath()});
    StreamPrompter prompter(err, Answer::No);
    CommandContext ctx{out, err, prompter, ScriptLocation{binDir, configDir}};
    return registry.Run(args, ctx);
}

}  // namespace cf::test
