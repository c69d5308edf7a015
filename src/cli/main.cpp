#include <iostream>
#include <string>
#include <vector>

#include "Command.h"
#include "Prompter.h"
#include "TemplateLoader.h"

int main(int argc, char** argv) {
    // Questions are answered No: nothing is confirmed behind the user's back.
    cf::StreamPrompter prompter(std::cerr, cf::Answer::No);
    cf::CommandContext ctx{
        std::cout, std::cerr, prompter,
        cf::ScriptLocation::ForExecutable(cf::ExecutableDir(), cf::DefaultConfigDir())};
    cf::CommandRegistry registry;
    cf::RegisterBuiltinCommands(registry);
    return registry.Run(std::vector<std::string>(argv + 1, argv + argc), ctx);
}
