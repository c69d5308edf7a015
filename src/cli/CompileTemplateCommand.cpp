/*
 * Implements compile-template. Run parses the command line for one header path and an optional
 * output file, and checks that the header can be opened. It then has a TemplateLoader parse the
 * header into a fresh NodeSchema and save the compiled schema. A failed parse or an incomplete
 * save is reported only through the prompter's editor messages. The "chanforge-cli
 * compile-template:" line appears only for bad usage, an unreadable header or an unwritable
 * target.
 */
#include "CompileTemplateCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ArgParser.h"
#include "Prompter.h"

namespace cf {

std::string CompileTemplateCommand::Summary() const {
    return "compile a template header into a \"script.ini\"";
}

std::string CompileTemplateCommand::Help() const {
    return "Usage: chanforge-cli compile-template HEADER [-o FILE]\n"
           "\n"
           "Parses the template header HEADER as the editor does when it asks for one,\n"
           "writes the comment-free text to \"parse.input\" in the working directory and\n"
           "stores the compiled schema. The editor's messages (\"Save template ok.\",\n"
           "\"ParseTemplate failed!\", ...) go to standard error.\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  where to write the compiled schema; by default the\n"
           "                     \"script.ini\" the editor would write (beside this\n"
           "                     executable, or in the user's config folder when that\n"
           "                     folder is not writable or the program is installed)\n"
           "  -h, --help         show this help\n";
}

int CompileTemplateCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"-o", "--output"};
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, spec, parsed, error)) return Fail(ctx, error, kExitUsage);
    const std::string& header = parsed.positionals[0];
    // -o is looked up first, so when both -o and --output are given, the value of -o is used.
    std::optional<std::string> output = parsed.Value("-o");
    if (!output) output = parsed.Value("--output");

    // The editor's file dialog only offers files that exist; say plainly when
    // the named one cannot be read instead of reporting a failed parse.
    if (FILE* f = std::fopen(header.c_str(), "rb")) {
        // The handle is only a probe and is closed at once; the loader is given the path, not this
        // handle.
        std::fclose(f);
    } else {
        return Fail(ctx, "cannot read " + header + ": " + std::strerror(errno));
    }

    NodeSchema schema;
    TemplateLoader loader(schema, ctx.prompter, ctx.location);
    if (!loader.ParseTemplateFile(header)) {
        ctx.prompter.message("ParseTemplate failed!");
        // Returns without Fail because the prompter has already shown the editor's failure
        // message, so no second line is written.
        return kExitFailure;
    }
    // Without -o, the target is the path the ScriptLocation chooses for writing, the same one the
    // editor would use.
    const std::string target = output ? *output : ctx.location.PathForWriting();
    switch (loader.SaveScriptFile(target)) {
        case SaveScriptResult::Saved:
            return kExitOk;
        case SaveScriptResult::Incomplete:
            return kExitFailure;  // "Template doesn't exist!" was shown
        case SaveScriptResult::CannotCreate:
            break;
    }
    // An empty target is named "script.ini" so that the message still names a file.
    return Fail(ctx, "cannot write " + (target.empty() ? std::string("script.ini") : target));
}

}  // namespace cf
