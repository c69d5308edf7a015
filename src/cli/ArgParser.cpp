/*
 * Splits a command line against an ArgSpec in one pass. ParseArgs hands each option to TakeOption,
 * which may consume the next argument as its value. Positional counts are checked only after the
 * pass, so an option fault is reported before a count fault.
 */
#include "ArgParser.h"

namespace cf {

std::optional<std::string> ParsedArgs::Value(const std::string& option) const {
    auto it = values.find(option);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

namespace {

// A lone "-" has size 1 and so stays positional. Anything longer that starts with '-', such as
// "-5", is taken as an option.
bool IsOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// One option at args[i]; advances i past its value.
bool TakeOption(const std::vector<std::string>& args, size_t& i, const ArgSpec& spec,
                ParsedArgs& out, std::string& error) {
    std::string name = args[i];
    std::optional<std::string> inlineValue;
    size_t eq = name.find('=');
    // Only names starting with "--" split at the first '='. For example, "--schema=a=b" gives
    // "--schema" the value "a=b", while "-o=x" stays whole and is unknown.
    if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
        inlineValue = name.substr(eq + 1);
        name.resize(eq);
    }
    if (spec.flags.count(name)) {
        if (inlineValue) {
            error = "option " + name + " takes no value";
            return false;
        }
        out.flags.insert(name);
        return true;
    }
    if (!spec.valueOptions.count(name)) {
        error = "unknown option " + name;
        return false;
    }
    if (inlineValue) {
        out.values[name] = *inlineValue;
    } else if (i + 1 < args.size()) {
        // The next argument becomes the value even if it looks like an option. For example, "-o
        // --json" gives -o the value "--json".
        out.values[name] = args[++i];
    } else {
        error = "option " + name + " needs a value";
        return false;
    }
    return true;
}

}  // namespace

bool ParseArgs(const std::vector<std::string>& args, const ArgSpec& spec, ParsedArgs& out,
               std::string& error) {
    // Reset so nothing from an earlier parse into `out` survives.
    out = ParsedArgs{};
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // After the first "--" every argument is positional, including another "--".
        if (!optionsEnded && args[i] == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && IsOption(args[i])) {
            if (!TakeOption(args, i, spec, out, error)) return false;
        } else {
            out.positionals.push_back(args[i]);
        }
    }
    if (out.positionals.size() < spec.minPositionals) {
        error = "missing argument";
        return false;
    }
    if (out.positionals.size() > spec.maxPositionals) {
        // Names the first surplus argument. With a maximum of 3 and 5 positionals, the fourth is
        // named.
        error = "unexpected argument '" + out.positionals[spec.maxPositionals] + "'";
        return false;
    }
    return true;
}

}  // namespace cf
