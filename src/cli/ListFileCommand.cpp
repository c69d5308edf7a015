/*
 * Shared steps of the commands that edit lists. Prepare parses the arguments and loads the schema
 * into a Session. Open reads each input into its own OpenedList with that schema. Save writes the
 * edited database using the Session's profile and image area. Each step reports its own failure
 * through Fail, so callers only return a status.
 */
#include "ListFileCommand.h"

#include "DatabaseFileIo.h"
#include "ReadOptions.h"
#include "SchemaOption.h"

namespace cf {

std::string ListFileCommand::CommonOptionsHelp() {
    return std::string(kReadAreaOptionHelp) + kReadListOptionsHelp + kSchemaOptionHelp +
           "  -h, --help      show this help\n";
}

bool ListFileCommand::Prepare(const std::vector<std::string>& args, ArgSpec spec,
                              CommandContext& ctx, Session& session, int& status) const {
    // The spec arrives by value, so adding --schema and the read options here leaves the caller's
    // spec untouched.
    spec.valueOptions.insert("--schema");
    AddReadOptions(spec);
    std::string error;
    if (!ParseArgs(args, spec, session.parsed, error) ||
        !ParseReadOptions(session.parsed, session.choices, error)) {
        status = Fail(ctx, error, kExitUsage);
        return false;
    }
    if (!LoadCommandSchema(session.parsed.Value("--schema"), ctx.location, ctx.prompter,
                           session.schema, error)) {
        status = Fail(ctx, error);
        return false;
    }
    return true;
}

std::unique_ptr<OpenedList> ListFileCommand::Open(CommandContext& ctx, const Session& session,
                                                  const std::string& path) const {
    auto list = std::make_unique<OpenedList>(session.schema, ctx.prompter);
    // The same session profile goes to every Open call and, later, to Save.
    if (OpenDatabaseFile(list->db, list->navigator, session.profile, path, session.choices))
        return list;
    // The status Fail returns is dropped; callers map a null result to kExitFailure.
    Fail(ctx, "cannot load " + path);
    return nullptr;
}

bool ListFileCommand::Save(CommandContext& ctx, Session& session, ChannelDatabase& db,
                           const std::string& in, const std::string& out) const {
    // The input path is passed along with out, and choices.area selects the image area, the same
    // one chosen when reading.
    if (SaveDatabaseFile(db, session.profile, in, out, session.choices.area)) return true;
    Fail(ctx, "cannot save " + out);
    return false;
}

}  // namespace cf
