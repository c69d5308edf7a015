/*
 * Implements convert. Run parses two positionals, the shared read options and --schema, then loads
 * the schema. It opens IN into a ChannelDatabase and saves it to OUT through SaveDatabaseFile. A
 * fresh MemoryProfile is given to both the open and the save, so names the editor would take from
 * its own profile start empty.
 */
#include "ConvertCommand.h"

#include "ArgParser.h"
#include "ChannelDatabase.h"
#include "DatabaseFileIo.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ReadOptions.h"
#include "SchemaOption.h"

namespace cf {

std::string ConvertCommand::Summary() const {
    return "load a database file and save it in the form of another";
}

std::string ConvertCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli convert IN OUT [--area user|default] [--audio-channel CHANNEL]\n"
               "                             [--pidless] [--schema FILE]\n"
               "\n"
               "Loads IN by its extension and saves the database to OUT by OUT's, as the\n"
               "editor's Open and Export do. Readable: \".udf\", \".ddf\", \".ddd\", \".abs\", and\n"
               "the channel lists \".txt\" and \".sdx\" and Enigma2 settings, which are\n"
               "imported.\n"
               "Writable: \".udf\", \".ddf\", \".ddd\" (replaced whole), and \".abs\": the database\n"
               "is written into the chosen area of an existing image, every other byte kept; a\n"
               "missing \".abs\" target starts as a copy of an \".abs\" IN. Favourite-group names\n"
               "that the editor takes from its profile (a \".udf\" holds none) are empty here.\n"
               "\n"
               "Options:\n"
               "  --area AREA     the database of an \".abs\" IN or OUT: user or default\n"
               "                  (default: default)\n") +
           kReadListOptionsHelp + kSchemaOptionHelp + "  -h, --help      show this help\n";
}

int ConvertCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--schema"};
    AddReadOptions(spec);
    spec.minPositionals = spec.maxPositionals = 2;
    ParsedArgs parsed;
    std::string error;
    OpenChoices choices;
    // Both parse steps report into the same error string, and either failure exits with the usage
    // status 2.
    if (!ParseArgs(args, spec, parsed, error) || !ParseReadOptions(parsed, choices, error))
        return Fail(ctx, error, kExitUsage);
    const std::string& in = parsed.positionals[0];
    const std::string& out = parsed.positionals[1];
    NodeSchema schema;
    if (!LoadCommandSchema(parsed.Value("--schema"), ctx.location, ctx.prompter, schema, error))
        return Fail(ctx, error);
    ChannelDatabase db(schema, ctx.prompter);
    MemoryProfile profile;
    // The navigator is built over db, so db must be declared before it. All three objects live
    // only for this call.
    NavigatorModel navigator(db);
    if (!OpenDatabaseFile(db, navigator, profile, in, choices)) return Fail(ctx, "cannot load " + in);
    // IN is passed again so that a missing ".abs" target can start as a copy of an ".abs" IN.
    if (!SaveDatabaseFile(db, profile, in, out, choices.area)) return Fail(ctx, "cannot save " + out);
    return kExitOk;
}

}  // namespace cf
