#include "InfoCommand.h"

#include <cstdio>
#include <ostream>

#include "AllCodeImage.h"
#include "ArgParser.h"
#include "ChannelDatabase.h"
#include "DatabaseFileIo.h"
#include "FileUtil.h"
#include "Profile.h"
#include "SchemaOption.h"

namespace cf {

namespace {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

const char* KindText(const std::string& ext) {
    if (ext == "udf") return "user database (sector image)";
    if (ext == "ddf") return "default database (compressed)";
    if (ext == "ddd") return "default database (pure data)";
    if (ext == "abs") return "\"All Code\" flash image";
    return "unknown";
}

const char* CrcText(const ImageChunk& c) {
    switch (c.crc) {
        case CrcVerdict::NotChecked: return "not checked (NCRC)";
        case CrcVerdict::Good: return "good";
        case CrcVerdict::Bad: return "BAD";
    }
    return "";
}

void PrintChunks(const ImageChunks& walk, std::ostream& out) {
    out << "chunks: " << walk.chunks.size() << "\n";
    out << "   #  offset      id          kind  length      next        check       CRC\n";
    char line[160];
    for (size_t i = 0; i < walk.chunks.size(); ++i) {
        const ImageChunk& c = walk.chunks[i];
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
    if (offset == 0)
        out << "absent\n";
    else
        out << "offset " << Hex(offset) << ", size " << size << " bytes\n";
}

int LiveCount(const ChannelDatabase& db, int kind) {
    int n = 0;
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

// Loads one database and prints it; false when the load failed (its message shown).
bool ShowDatabase(ChannelDatabase& db, const std::string& path, ImageArea area,
                  const char* title, std::ostream& out) {
    MemoryProfile profile;
    out << title << ":\n";
    if (!LoadDatabaseFile(db, profile, path, area)) {
        out << "  unreadable\n";
        return false;
    }
    PrintDatabase(db, out);
    return true;
}

bool ShowImage(ChannelDatabase& db, const std::string& path, const std::vector<uint8_t>& bytes,
               std::ostream& out) {
    ImageChunks walk;
    ParseImageChunks(bytes, walk);
    PrintChunks(walk, out);
    if (!walk.count) return false;
    const ImageAreas areas = AreasOf(walk, bytes.size());
    PrintArea("user database", areas.userOffset, areas.userSize, out);
    PrintArea("default database", areas.defaultOffset, areas.defaultSize, out);
    bool ok = true;
    if (areas.userOffset) ok = ShowDatabase(db, path, ImageArea::User, "user database", out) && ok;
    if (areas.defaultOffset)
        ok = ShowDatabase(db, path, ImageArea::Default, "default database", out) && ok;
    return ok;
}

}  // namespace

std::string InfoCommand::Summary() const {
    return "show what a database file or an \"All Code\" image holds";
}

std::string InfoCommand::Help() const {
    return std::string(
               "Usage: chanforge-cli info FILE [--schema FILE]\n"
               "\n"
               "Shows the kind and size of FILE (\".udf\", \".ddf\", \".ddd\" or \".abs\", by its\n"
               "extension). For an \".abs\" image: every chunk (offset, id, kind, length, next,\n"
               "check and the CRC verdict) and the user and default database areas. For every\n"
               "database: the numbers of satellites, transponders and programs and the\n"
               "favourite-group names (a \".udf\" holds none; the command shows them empty).\n"
               "\n"
               "Options:\n") +
           kSchemaOptionHelp + "  -h, --help      show this help\n";
}

int InfoCommand::Run(const std::vector<std::string>& args, CommandContext& ctx) const {
    ArgSpec spec;
    spec.valueOptions = {"--schema"};
    spec.minPositionals = spec.maxPositionals = 1;
    ParsedArgs parsed;
    std::string error;
    if (!ParseArgs(args, spec, parsed, error)) return Fail(ctx, error, kExitUsage);
    const std::string& path = parsed.positionals[0];
    if (!CanLoadDatabaseFile(path)) return Fail(ctx, kMsgNotSupportOpen);
    NodeSchema schema;
    if (!LoadCommandSchema(parsed.Value("--schema"), ctx.location, ctx.prompter, schema, error))
        return Fail(ctx, error);
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return Fail(ctx, "cannot read " + path);

    const std::string ext = LowerExtension3(path);
    ctx.out << "file: " << path << "\nkind: " << KindText(ext) << "\nsize: " << bytes.size()
            << " bytes\n";
    ChannelDatabase db(schema, ctx.prompter);
    const bool ok = ext == "abs" ? ShowImage(db, path, bytes, ctx.out)
                                 : ShowDatabase(db, path, ImageArea::Default, "database", ctx.out);
    return ok ? kExitOk : Fail(ctx, path + " is not readable as a whole");
}

}  // namespace cf
