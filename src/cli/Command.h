#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "TemplateLoader.h"

namespace cf {

class Prompter;

// Exit statuses of chanforge-cli.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the command ran and failed
constexpr int kExitUsage = 2;    // the command line was wrong

// What a command may use: its output streams, the prompter that shows the
// editor's messages (on the error stream), and where the editor's compiled
// schema lives. Tests build one over string streams and temporary folders.
struct CommandContext {
    std::ostream& out;
    std::ostream& err;
    Prompter& prompter;
    ScriptLocation location;
};

// One subcommand of chanforge-cli. A new command is one class deriving from
// this, registered in RegisterBuiltinCommands (Commands.cpp).
class Command {
public:
    virtual ~Command() = default;
    // The word that selects the command ("schema").
    virtual std::string Name() const = 0;
    // One line for the tool's command list.
    virtual std::string Summary() const = 0;
    // The whole --help text: usage line, description, options.
    virtual std::string Help() const = 0;
    // Runs with the arguments after the command word (never containing --help).
    // Returns an exit status; on failure one line has gone to ctx.err.
    virtual int Run(const std::vector<std::string>& args, CommandContext& ctx) const = 0;

protected:
    // Writes "chanforge-cli NAME: message" to ctx.err and returns status.
    int Fail(CommandContext& ctx, std::string_view message, int status = kExitFailure) const;
};

// The commands of the tool, looked up by name.
class CommandRegistry {
public:
    void Add(std::unique_ptr<Command> command);
    const Command* Find(std::string_view name) const;
    // The tool's --help text: usage and the command list.
    std::string Help() const;
    // args: everything after the program name. Handles the tool's and each
    // command's --help, unknown commands and a missing command.
    int Run(const std::vector<std::string>& args, CommandContext& ctx) const;

private:
    std::vector<std::unique_ptr<Command>> m_commands;
};

// Registers every command of chanforge-cli.
void RegisterBuiltinCommands(CommandRegistry& registry);

}  // namespace cf
