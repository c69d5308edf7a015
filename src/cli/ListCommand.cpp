/*
 * Lists a loaded database as text or JSON. Run parses the options, loads the schema, opens FILE
 * into a ChannelDatabase through OpenDatabaseFile and hands it to WriteDatabaseJson or
 * WriteDatabaseText. Both writers walk the three node kinds in kKinds order and skip slots that
 * are not live. They print every field of the kind's field list through FieldTexts, which asks the
 * database for one text per field, or one per array element. The favourite-group names come last,
 * and the group section is empty when the database has no group set.
 */
#include "ListCommand.h"

#include <cstdio>
#include <ostream>

#include "ArgParser.h"
#include "JsonText.h"
#include "ChannelDatabase.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ReadOptions.h"
#include "SchemaOption.h"

namespace cf {

namespace {

// Ties a node kind to its JSON key and its text heading; kKinds fixes the output order:
// satellites, transponders, programs.
struct KindList {
    int kind;
    const char* jsonName;
    const char* title;
};
constexpr KindList kKinds[3] = {{kSatNode, "satellites", "satellites"},
                                {kTpNode, "transponders", "transponders"},
                                {kProgNode, "programs", "programs"}};

// Texts of one field: one for a Number or a String, one per element for an Array.
std::vector<std::string> FieldTexts(const ChannelDatabase& db, int kind, int slot, int index,
                                    const NodeField& f) {
    std::vector<std::string> texts;
    // An Array with totalBits 96 and width 8 yields 12 element texts; a zero width falls back to
    // one text, so the division never divides by zero.
    const uint32_t elements = f.kind == FieldKind::Array && f.width ? f.totalBits / f.width : 1;
    for (uint32_t e = 0; e < elements; ++e) {
        std::string text;
        // The element index is passed for every kind; for a Number or a String it is always 0.
        db.GetNodeData(kind, slot, index, text, int(e), true);
        texts.push_back(std::move(text));
    }
    return texts;
}

void WriteNodeJson(const ChannelDatabase& db, int kind, int slot, std::ostream& out) {
    // Dereferenced without a check, so the schema must give a field list for each kind in kKinds.
    const FieldList& fields = *db.Schema().GetFieldList(kind, true);
    out << "{\"slot\": " << slot << ", \"fields\": {";
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::vector<std::string> texts = FieldTexts(db, kind, slot, int(i), fields[i]);
        out << (i ? ", " : "") << JsonString(fields[i].name) << ": ";
        // A Number or a String is written as one JSON string, so numbers appear quoted, e.g. "12"
        // rather than 12.
        if (fields[i].kind != FieldKind::Array) {
            out << JsonString(texts[0]);
            continue;
        }
        out << '[';
        for (size_t e = 0; e < texts.size(); ++e) out << (e ? ", " : "") << JsonString(texts[e]);
        out << ']';
    }
    out << "}}";
}

void WriteNodeText(const ChannelDatabase& db, int kind, int slot, std::ostream& out) {
    const FieldList& fields = *db.Schema().GetFieldList(kind, true);
    out << "  [" << slot << "]";
    for (size_t i = 0; i < fields.size(); ++i) {
        const std::vector<std::string> texts = FieldTexts(db, kind, slot, int(i), fields[i]);
        out << (i ? ", " : " ") << fields[i].name << '=';
        // Only Strings are quoted and escaped here; Numbers and Array elements print raw, with
        // elements joined by spaces.
        if (fields[i].kind == FieldKind::String) {
            out << JsonString(texts[0]);
            continue;
        }
        for (size_t e = 0; e < texts.size(); ++e) out << (e ? " " : "") << texts[e];
    }
    out << '\n';
}

std::vector<std::string> GroupNames(const ChannelDatabase& db) {
    std::vector<std::string> names;
    const auto& groups = db.FavoriteGroups();
    // A database without a favourite-group set gives an empty list, so both writers print an empty
    // group section.
    if (!groups) return names;
    for (int g = 0; g < groups->groupCount; ++g) names.push_back(groups->Name(size_t(g)));
    return names;
}

}  // namespace

void WriteDatabaseJson(const ChannelDatabase& db, std::ostream& out) {
    out << "{\n";
    for (const KindList& k : kKinds) {
        out << "  \"" << k.jsonName << "\": [";
        // The first live node is preceded by a newline and an indent, and later ones by a comma as
        // well; after the loop the separator shows whether any node was written.
        const char* separator = "\n    ";
        for (int slot = 0; slot < db.View(k.kind).count(); ++slot) {
            if (!db.View(k.kind).IsLive(slot)) continue;
            out << separator;
            WriteNodeJson(db, k.kind, slot, out);
            separator = ",\n    ";
        }
        // separator[1] is '\n' only after a node was written (",\n    "), so a non-empty array
        // closes on its own line and an empty one prints as [].
        out << (separator[1] == '\n' ? "\n  ],\n" : "],\n");
    }
    out << "  \"favorite_groups\": [";
    const std::vector<std::string> names = GroupNames(db);
    for (size_t g = 0; g < names.size(); ++g) out << (g ? ", " : "") << JsonString(names[g]);
    out << "]\n}\n";
}

void WriteDatabaseText(const ChannelDatabase& db, std::ostream& out) {
    for (const KindList& k : kKinds) {
        out << k.title << ":\n";
        for (int slot = 0; slot < db.View(k.kind).count(); ++slot)
            if (db.View(k.kind).IsLive(slot)) WriteNodeText(db, k.kind, slot, out);
    }
    out << "favourite groups:\n";
    const std::vector<std::string> names = GroupNames(db);
    // Text output numbers the groups from 1, while the JSON form gives only the names in order.
    for (size_t g = 0; g < names.size(); ++g) out << "  " << g + 1 << ": " << names[g] << '\n';
}

std::string ListCommand::Summary() const {
    return "list every satellite, TP and program with all its fields";
}

std::string ListCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli list FILE [--json] [--area user|default]\n"
               "                          [--audio-channel CHANNEL] [--pidless] [--schema FILE]\n"
               "\n"
               "Opens FILE as the editor does (\".udf\", \".ddf\", \".ddd\", \".abs\", or a channel\n"
               "list \".txt\", \".sdx\" or Enigma2 settings to import) and lists every\n"
               "satellite, transponder and program, in database order, with every field of\n"
               "its record layout, then the favourite-group names.\n"
               "\n"
               "Options:\n"
               "  --json          one JSON object: \"satellites\", \"transponders\" and \"programs\",\n"
               "                  each an array of {\"slot\": N, \"fields\": {NAME: VALUE}} (a Number\n"
               "                  as its decimal text, a String decoded, an Array as an array of its\n"
               "                  element texts), and \"favorite_groups\", the group names\n") +
           kReadAreaOptionHelp + kReadListOptionsHelp + kSchemaOptionHelp + "  -h, --help      show this help\n";
}

int ListCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--schema"};
    spec.flags = {"--json"};
    AddReadOptions(spec);
    // Exactly one positional argument, FILE.
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    OpenChoices choices;
    // Option errors exit with kExitUsage; the schema and load failures below use Fail's default
    // status.
    if (!ParseArgs(args, spec, parsed, error) || !ParseReadOptions(parsed, choices, error))
        return Fail(ctx, error, kExitUsage);
    const std::string& path = parsed.positionals[0];
    NodeSchema schema;
    if (!LoadCommandSchema(parsed.Value("--schema"), ctx.location, ctx.prompter, schema, error))
        return Fail(ctx, error);
    // The database takes the loaded schema and the context's prompter; the navigator and the
    // in-memory profile are created only because OpenDatabaseFile fills them, and the listing
    // reads neither.
    ChannelDatabase db(schema, ctx.prompter);
    NavigatorModel navigator(db);
    MemoryProfile profile;
    if (!OpenDatabaseFile(db, navigator, profile, path, choices))
        return Fail(ctx, "cannot load " + path);
    if (parsed.Flag("--json"))
        WriteDatabaseJson(db, ctx.out);
    else
        WriteDatabaseText(db, ctx.out);
    return kExitOk;
}

}  // namespace cf
