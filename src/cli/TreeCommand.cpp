/*
 * Prints the navigator tree of a database file or channel list, as the editor shows it after
 * opening. Run parses the arguments and read options, loads the schema, then opens the file into a
 * ChannelDatabase and the NavigatorModel built on it. WriteNavigatorTree walks each top-level item
 * depth-first through WriteItem, which indents two blanks per level. With nodes, WriteNode selects
 * each item before reading its node, and the walk ends by clearing the selection.
 */
#include "TreeCommand.h"

#include <ostream>

#include "ArgParser.h"
#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ReadOptions.h"
#include "SchemaOption.h"

namespace cf {

namespace {

// Items without a node add nothing to their line. Which fields print depends on the kind. A
// transponder gives "{kind K, sat_id S, tp_id T, slot N, programs P}". A favourite group reads its
// group number from the same slotOrGroup field. Every kind except the satellite root ends with a
// program count.
void WriteNode(NavigatorModel& navigator, NavItem& item, std::ostream& out) {
    NavNode* node = item.node();
    if (!node) return;
    // The item is selected before count() is read below, so the count is the one that selecting
    // this item gives.
    navigator.SelectItem(&item);
    out << "  {kind " << node->kind;
    if (node->kind == kNavSatellite || node->kind == kNavTransponder) out << ", sat_id " << node->id;
    if (node->kind == kNavTransponder) out << ", tp_id " << node->tpId;
    if (node->kind == kNavSatellite || node->kind == kNavTransponder) out << ", slot " << node->slotOrGroup;
    if (node->kind == kNavFavoriteGroup) out << ", group " << node->slotOrGroup;
    if (node->kind != kNavSatelliteRoot) out << ", programs " << node->count();
    out << "}";
}

void WriteItem(NavigatorModel& navigator, NavItem& item, int depth, bool nodes, std::ostream& out) {
    // The indent is two blanks per level: depth 2 gives four blanks.
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << item.text();
    if (nodes) WriteNode(navigator, item, out);
    out << '\n';
    for (int i = 0; i < item.childCount(); ++i)
        WriteItem(navigator, *item.child(i), depth + 1, nodes, out);
}

}  // namespace

void WriteNavigatorTree(NavigatorModel& navigator, bool nodes, std::ostream& out) {
    for (int i = 0; i < navigator.topLevelCount(); ++i)
        WriteItem(navigator, *navigator.topLevel(i), 0, nodes, out);
    // Only the nodes walk selects anything, so only that walk clears the selection left on the
    // last item written.
    if (nodes) navigator.SelectItem(nullptr);
}

std::string TreeCommand::Summary() const {
    return "print the navigator tree of a database file or channel list";
}

std::string TreeCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli tree FILE [--area user|default] [--audio-channel CHANNEL]\n"
               "                          [--pidless] [--nodes] [--schema FILE]\n"
               "\n"
               "Opens FILE as the editor does (\".udf\", \".ddf\", \".ddd\", \".abs\", or a channel list\n"
               "\".txt\", \".sdx\" or Enigma2 settings to import) and prints its navigator\n"
               "tree: \"All Services\" with \"Satellite Information\", the satellites and their\n"
               "transponders, then the favourite groups; one item per line, indented two\n"
               "blanks per level.\n"
               "\n"
               "Options:\n") +
           kReadAreaOptionHelp + kReadListOptionsHelp +
           "  --nodes         show each item's node and how many programs it lists\n" +
           kSchemaOptionHelp + "  -h, --help      show this help\n";
}

int TreeCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--schema"};
    spec.flags = {"--nodes"};
    AddReadOptions(spec);
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    OpenChoices choices;
    if (!ParseArgs(args, spec, parsed, error) || !ParseReadOptions(parsed, choices, error))
        return Fail(ctx, error, kExitUsage);
    // Parsing succeeded with exactly one positional required, so index 0 always exists here.
    const std::string& path = parsed.positionals[0];
    NodeSchema schema;
    // Schema errors leave through Fail's own exit code, not kExitUsage, since the arguments
    // themselves were valid.
    if (!LoadCommandSchema(parsed.Value("--schema"), ctx.location, ctx.prompter, schema, error))
        return Fail(ctx, error);
    ChannelDatabase db(schema, ctx.prompter);
    // The navigator is built on db before the file is opened, because OpenDatabaseFile fills both
    // of them together.
    NavigatorModel navigator(db);
    MemoryProfile profile;
    if (!OpenDatabaseFile(db, navigator, profile, path, choices))
        return Fail(ctx, "cannot open " + path);
    WriteNavigatorTree(navigator, parsed.Flag("--nodes"), ctx.out);
    return kExitOk;
}

}  // namespace cf
