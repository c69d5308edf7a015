/*
 * Prints the record layouts of a schema. Run parses an optional FILE and loads it through
 * LoadCommandSchema, which falls back to the script.ini the editor would load, then names the
 * source. PrintSchemaLayouts then prints each kind from 0 to kNodeKindCount-1 with a header and
 * one aligned line per field.
 */
#include "SchemaCommand.h"

#include <cstdio>
#include <ostream>

#include "ArgParser.h"
#include "SchemaOption.h"

namespace cf {

namespace {

// Indexed by kind number, so the order matches the kind numbers: kind 0 prints as tp_node and kind
// 1 as sat_node.
const char* const kKindNames[kNodeKindCount] = {"tp_node", "sat_node", "prog_node",
                                                "def_prog_node"};

const char* FieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Number:
            return "Number";
        case FieldKind::String:
            return "String";
        case FieldKind::Array:
            return "Array";
    }
    // Reached only for a FieldKind value outside the three named cases.
    return "?";
}

std::string FieldLine(size_t index, const NodeField& f) {
    char buf[512];
    // Columns line up with the header in PrintKind; the name is quoted before it is padded to 26
    // characters, so a longer name pushes the later columns to the right, and snprintf cuts any
    // line past 512 bytes.
    std::snprintf(buf, sizeof buf, "  %3zu  %-26s %-7s %5u %9u %5u %4u %5d %6u\n", index,
                  ("\"" + f.name + "\"").c_str(), FieldKindName(f.kind), f.width, f.totalBits,
                  f.wordIndex, f.bitOffset, f.pos, f.masked);
    return buf;
}

void PrintKind(const NodeSchema& schema, int kind, std::ostream& out) {
    // A kind missing from the schema still gets its line, ending in "absent", so every kind number
    // appears in the output.
    out << kKindNames[kind] << " (kind " << kind << "): ";
    if (!schema.HasKind(kind)) {
        out << "absent\n";
        return;
    }
    const FieldList& fields = *schema.GetFieldList(kind, true);
    out << "record size " << schema.RecordSize(kind) << " bytes, " << schema.ColumnCount(kind)
        << " columns, " << fields.size() << " fields\n";
    out << "    #  name                       kind    width totalBits  word  bit   pos masked\n";
    for (size_t i = 0; i < fields.size(); ++i) out << FieldLine(i, fields[i]);
}

}  // namespace

void PrintSchemaLayouts(const NodeSchema& schema, std::ostream& out) {
    for (int k = 0; k < kNodeKindCount; ++k) {
        // A blank line separates the kinds, with none before the first.
        if (k) out << '\n';
        PrintKind(schema, k, out);
    }
}

std::string SchemaCommand::Summary() const {
    return "print the record layouts of a \"script.ini\" or a template header";
}

std::string SchemaCommand::Help() const {
    return "Usage: chanforge-cli schema [FILE]\n"
           "\n"
           "Prints the four record layouts (tp_node, sat_node, prog_node, def_prog_node):\n"
           "each kind's record size and column count, and every field in declaration\n"
           "order with its kind, width, totalBits, word, bit offset, pos and masked value.\n"
           "FILE is a compiled \"script.ini\" or a template header, told apart by content;\n"
           "without it, the \"script.ini\" the editor would load.\n"
           "\n"
           "Options:\n"
           "  -h, --help  show this help\n";
}

int SchemaCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    // There is no minimum: with no positional argument, the default script.ini is loaded.
    spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, spec, parsed, error)) return Fail(ctx, error, kExitUsage);
    std::optional<std::string> file;
    if (!parsed.positionals.empty()) file = parsed.positionals[0];

    NodeSchema schema;
    SchemaSourceInfo info;
    if (!LoadCommandSchema(file, ctx.location, ctx.prompter, schema, error, &info))
        return Fail(ctx, error);
    // LoadCommandSchema filled info with the path it read and whether that file was compiled or a
    // template header.
    ctx.out << (info.compiled ? "compiled schema: " : "template header: ") << info.path << "\n\n";
    PrintSchemaLayouts(schema, ctx.out);
    return kExitOk;
}

}  // namespace cf
