/*
 * Dispatches chanforge-cli commands. CommandRegistry keeps commands in the order they were added,
 * finds one by name, and runs it with the arguments after its name. Help is answered before any
 * command runs: "help", "--help" or "-h" as the first argument, or --help or -h anywhere in a
 * command's arguments before "--". Command::Fail writes the shared one-line error form.
 */
#include "Command.h"

#include <algorithm>
#include <ostream>

namespace cf {

namespace {

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// --help anywhere before a "--" asks for help.
bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& a : args) {
        // After "--", "--help" is an ordinary argument, for example a file of that name.
        if (a == "--") return false;
        if (IsHelp(a)) return true;
    }
    return false;
}

}  // namespace

int Command::Fail(CommandContext& ctx, std::string_view message, int status) const {
    ctx.err << "chanforge-cli " << Name() << ": " << message;
    // Only usage errors carry the pointer to the command's help.
    if (status == kExitUsage) ctx.err << " (see chanforge-cli " << Name() << " --help)";
    ctx.err << '\n';
    return status;
}

void CommandRegistry::Add(std::unique_ptr<Command> command) {
    m_commands.push_back(std::move(command));
}

const Command* CommandRegistry::Find(std::string_view name) const {
    // The first match wins, so a name added twice always finds its first command.
    for (const auto& c : m_commands)
        if (c->Name() == name) return c.get();
    return nullptr;
}

std::string CommandRegistry::Help() const {
    std::string text =
        "Usage: chanforge-cli COMMAND [ARGS...]\n"
        "       chanforge-cli COMMAND --help\n"
        "\n"
        "The command-line companion of the ChanForge channel editor.\n"
        "\n"
        "Commands:\n";
    size_t width = 0;
    // Each summary starts two spaces past the longest name. With "a" and "apply-csv" (9 letters),
    // "a" is followed by 10 spaces.
    for (const auto& c : m_commands) width = std::max(width, c->Name().size());
    for (const auto& c : m_commands)
        text += "  " + c->Name() + std::string(width - c->Name().size() + 2, ' ') + c->Summary() + "\n";
    text +=
        "\n"
        "Exit status: 0 on success, 1 when a command fails, 2 for a wrong command line.\n";
    return text;
}

int CommandRegistry::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    if (args.empty()) {
        ctx.err << "chanforge-cli: no command given (see chanforge-cli --help)\n";
        return kExitUsage;
    }
    if (IsHelp(args[0]) || args[0] == "help") {
        // "help" alone, or followed by an unknown name, prints the general help and exits 0.
        const Command* c = args.size() > 1 ? Find(args[1]) : nullptr;
        ctx.out << (c ? c->Help() : Help());
        return kExitOk;
    }
    const Command* command = Find(args[0]);
    if (!command) {
        ctx.err << "chanforge-cli: unknown command '" << args[0] << "' (see chanforge-cli --help)\n";
        return kExitUsage;
    }
    // The command name is dropped, so each command sees only its own arguments.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (AsksForHelp(rest)) {
        ctx.out << command->Help();
        return kExitOk;
    }
    // Whatever the command returns becomes the exit status.
    return command->Run(rest, ctx);
}

}  // namespace cf
