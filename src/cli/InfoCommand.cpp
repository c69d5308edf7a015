/*
 * Implements info. Run classifies the file by its extension and reads its bytes, except for an
 * Enigma2 settings folder, then prints its kind and size. For an ".abs" image it walks the chunks
 * and shows each database area; otherwise it opens the file as one database. Each database is
 * opened into the same ChannelDatabase and summarised by live node counts, favourite groups and
 * any extra user data. Whatever could be read is printed, and the exit status is failure if the
 * chunk walk or any database read failed.
 */
#include "InfoCommand.h"

#include <cstdio>
#include <ostream>

#include "AllCodeImage.h"
#include "ArgParser.h"
#include "ChannelDatabase.h"
#include "FileUtil.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ReadOptions.h"
#include "SchemaOption.h"

namespace cf {

namespace {

// Prints eight upper-case hex digits after 0x; for example, 255 becomes 0x000000FF, whose 10
// characters fit the 16-byte buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

const char* KindText(FileKind kind) {
    switch (kind) {
        case FileKind::Udf: return "user database (sector image)";
        case FileKind::Ddf: return "default database (compressed)";
        case FileKind::Ddd: return "default database (pure data)";
        case FileKind::Abs: return "\"All Code\" flash image";
        case FileKind::Txt: return "text channel list (imported)";
        case FileKind::Sdx: return "SatCodex channel list (imported)";
        case FileKind::Enigma2: return "Enigma2 settings (imported)";
        case FileKind::Unknown: break;
    }
    // Reached for FileKind::Unknown and for any value outside the listed kinds.
    return "unknown";
}

const char* CrcText(const ImageChunk& c) {
    switch (c.crc) {
        case CrcVerdict::NotChecked: return "not checked (NCRC)";
        case CrcVerdict::Good: return "good";
        case CrcVerdict::Bad: return "BAD";
    }
    // Reached only for a value outside the three verdicts.
    return "";
}

void PrintChunks(const ImageChunks& walk, std::ostream& out) {
    out << "chunks: " << walk.chunks.size() << "\n";
    out << "   #  offset      id          kind  length      next        check       CRC\n";
    char line[160];
    for (size_t i = 0; i < walk.chunks.size(); ++i) {
        const ImageChunk& c = walk.chunks[i];
        // The index is right-aligned in two columns and kind is left-aligned in four. The other
        // fields go through Hex at 10 characters each, which fits the 160-byte line.
        std::snprintf(line, sizeof line, "  %2zu  %s  %s  %-4d  %s  %s  %s  ", i,
                      Hex(c.offset).c_str(), Hex(c.header.id).c_str(), c.kind,
                      Hex(c.header.length).c_str(), Hex(c.header.next).c_str(),
                      Hex(c.header.check).c_str());
        out << line << CrcText(c) << "\n";
    }
    out << "walk: "
        << (walk.count ? "ok" : std::string("failed: ") + ChunkWalkErrorText(walk.error)) << "\n";
}

void PrintArea(const char* name, uint32_t offset, uint32_t size, std::ostream& out) {
    out << name << " area: ";
    // An offset of 0 is taken to mean the image has no such area.
    if (offset == 0)
        out << "absent\n";
    else
        out << "offset " << Hex(offset) << ", size " << size << " bytes\n";
}

int LiveCount(const ChannelDatabase& db, int kind) {
    int n = 0;
    // Slots up to count() that are not live are skipped; the bool from IsLive adds 0 or 1. For
    // example, 5 slots with 2 not live give 3.
    for (int slot = 0; slot < db.View(kind).count(); ++slot) n += db.View(kind).IsLive(slot);
    return n;
}

void PrintDatabase(const ChannelDatabase& db, std::ostream& out) {
    out << "  satellites: " << LiveCount(db, kSatNode) << "\n"
        << "  transponders: " << LiveCount(db, kTpNode) << "\n"
        << "  programs: " << LiveCount(db, kProgNode) << "\n";
    const auto& groups = db.FavoriteGroups();
    if (!groups) {
        out << "  favourite groups: none\n";
    } else {
        // A negative groupCount is shown as 0 groups and lists no names.
        const int g = groups->groupCount > 0 ? groups->groupCount : 0;
        out << "  favourite groups: " << g << " (names of " << int(groups->nameLength)
            << " bytes)\n";
        // Only the groups that have a name; the numbers are the group numbers.
        for (int i = 0; i < g; ++i)
            if (!groups->Name(size_t(i)).empty())
                out << "    " << i + 1 << ": " << groups->Name(size_t(i)) << "\n";
    }
    if (db.UserData().present)
        out << "  further user-data items: " << db.UserData().bytes.size() << " bytes\n";
}

// Reads one database and prints it; false when the read failed (its message shown).
bool ShowDatabase(ChannelDatabase& db, const std::string& path, const OpenChoices& choices,
                  const char* title, std::ostream& out) {
    // Each call gets its own profile and navigator, so nothing carries over between the two
    // databases of one image; only db is reused.
    MemoryProfile profile;
    NavigatorModel navigator(db);
    out << title << ":\n";
    if (!OpenDatabaseFile(db, navigator, profile, path, choices)) {
        out << "  unreadable\n";
        return false;
    }
    PrintDatabase(db, out);
    return true;
}

bool ShowImage(ChannelDatabase& db, const std::string& path, const std::vector<uint8_t>& bytes,
               OpenChoices choices, std::ostream& out) {
    ImageChunks walk;
    // The chunk table is printed before the result is checked, so a failed walk still shows the
    // chunks it reached and its error.
    ParseImageChunks(bytes, walk);
    PrintChunks(walk, out);
    if (!walk.count) return false;
    const ImageAreas areas = AreasOf(walk, bytes.size());
    PrintArea("user database", areas.userOffset, areas.userSize, out);
    PrintArea("default database", areas.defaultOffset, areas.defaultSize, out);
    bool ok = true;
    if (areas.userOffset) {
        // choices is a copy, so setting the area here leaves the caller's value unchanged.
        choices.area = DatabaseArea::User;
        // The call comes before "&& ok" so that the default database is still shown when the user
        // database is unreadable.
        ok = ShowDatabase(db, path, choices, "user database", out) && ok;
    }
    if (areas.defaultOffset) {
        choices.area = DatabaseArea::Default;
        ok = ShowDatabase(db, path, choices, "default database", out) && ok;
    }
    return ok;
}

}  // namespace

std::string InfoCommand::Summary() const {
    return "show what a database file or an \"All Code\" image holds";
}

std::string InfoCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli info FILE [--audio-channel CHANNEL] [--pidless] [--schema FILE]\n"
               "\n"
               "Shows the kind and size of FILE (\".udf\", \".ddf\", \".ddd\", \".abs\", or a\n"
               "channel list \".txt\" or \".sdx\" to import, by its extension; or Enigma2\n"
               "settings to import: a settings folder, its \"lamedb\" or \"lamedb5\", or a\n"
               "satellites \".xml\" alone). For an \".abs\"\n"
               "image: every chunk (offset, id, kind, length, next, check and the CRC verdict)\n"
               "and the user and default database areas. For every database: the numbers of\n"
               "satellites, transponders and programs and the favourite-group names (a \".udf\"\n"
               "holds none; the command shows them empty).\n"
               "\n"
               "Options:\n") +
           kReadListOptionsHelp + kSchemaOptionHelp + "  -h, --help      show this help\n";
}

int InfoCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--schema"};
    AddReadOptions(spec, false);
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    OpenChoices choices;
    if (!ParseArgs(args, spec, parsed, error) || !ParseReadOptions(parsed, choices, error))
        return Fail(ctx, error, kExitUsage);
    const std::string& path = parsed.positionals[0];
    const FileKind kind = FileKindOf(path);
    // The kind check comes before the schema load, so an unsupported extension fails without
    // loading or reading anything.
    if (kind == FileKind::Unknown) return Fail(ctx, kMsgOpenUnsupported);
    NodeSchema schema;
    if (!LoadCommandSchema(parsed.Value("--schema"), ctx.location, ctx.prompter, schema, error))
        return Fail(ctx, error);
    // A settings folder has no size of its own; its import names what it read.
    std::vector<uint8_t> bytes;
    // Enigma2 input may be a folder, so for it no bytes are read and no size line is printed.
    if (kind != FileKind::Enigma2 && !ReadWholeFile(path, bytes))
        return Fail(ctx, "cannot read " + path);

    ctx.out << "file: " << path << "\nkind: " << KindText(kind) << "\n";
    if (kind != FileKind::Enigma2) ctx.out << "size: " << bytes.size() << " bytes\n";
    ChannelDatabase db(schema, ctx.prompter);
    const bool ok = kind == FileKind::Abs ? ShowImage(db, path, bytes, choices, ctx.out)
                                          : ShowDatabase(db, path, choices, "database", ctx.out);
    // The report printed so far stays on standard output, and the Fail line adds that the file was
    // not readable as a whole.
    return ok ? kExitOk : Fail(ctx, path + " is not readable as a whole");
}

}  // namespace cf
