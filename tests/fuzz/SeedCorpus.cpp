// Writes the seed corpus of every fuzz target into OUTDIR/<target>/, built by the
// test fixture builders, so that no binary corpus lives in the source tree.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AllCodeImage.h"
#include "ByteIo.h"
#include "ChunkTable.h"
#include "Crc32Mpeg2.h"
#include "Csv.h"
#include "CsvExchange.h"
#include "DatabaseBuilders.h"
#include "DefaultDatabaseFile.h"
#include "Enigma2Builders.h"
#include "FlashDbImage.h"
#include "FlashImageBuilder.h"
#include "FlashImageFixtures.h"
#include "FuzzSupport.h"
#include "ImportBuilders.h"
#include "NameCodec.h"
#include "PacketLink.h"
#include "TestSchemas.h"

namespace {

using Bytes = std::vector<uint8_t>;

// SeedWriter writes each seed to its own file under root/target. It creates the root once and each
// target directory before every write, and ignores mkdir results, so directories left from an
// earlier run are reused.
class SeedWriter {
public:
    explicit SeedWriter(std::string root) : m_root(std::move(root)) { ::mkdir(m_root.c_str(), 0755); }
    void Add(const std::string& target, const Bytes& bytes)
    {
        const std::string dir = m_root + "/" + target;
        ::mkdir(dir.c_str(), 0755);
        // m_count is shared by every target, so numbers keep counting across directories.
        // AddSchemaSeeds writes seed-1 to seed-3, and the first default_database seed becomes
        // seed-4. Each file name is therefore unique within one run.
        const std::string path = dir + "/seed-" + std::to_string(++m_count);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }
    // Text seeds are copied character by character into bytes, with no terminator added.
    void Add(const std::string& target, const std::string& text) { Add(target, Bytes(text.begin(), text.end())); }

private:
    std::string m_root;
    int m_count = 0;
};

// Puts a one-byte selector in front of the seed's bytes. The default_database, bouquet,
// satcodex_import, lamedb and name_encode seeds all start with such a byte.
Bytes Prefixed(uint8_t first, const Bytes& rest)
{
    Bytes out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// Reads the whole bundled template file, comments included, into one string.
std::string TemplateText()
{
    std::ifstream in(cf::test::BundledTemplatePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void AddSchemaSeeds(SeedWriter& seeds)
{
    const std::string text = TemplateText();
    // Seeds both the raw template and its comment-stripped form. The fuzz target strips comments
    // itself, so both reach the parser.
    seeds.Add("template_text", text);
    seeds.Add("template_text", cf::StripBlockComments(text));
    Bytes stored;
    // The bundled schema in its stored byte form seeds the target that loads stored schemas.
    cf::test::BundledSchema().SaveSchemaBytes(stored);
    seeds.Add("load_schema", stored);
}

void AddDatabaseSeeds(SeedWriter& seeds)
{
    // Uses one and then three satellites, each time with a new DbFixture rather than the shared
    // FreshDb databases.
    for (int sats : {1, 3}) {
        cf::fuzz::DbFixture f;
        cf::test::FillDatabase(f.db, sats, 2, 2);
        f.db.CreateDefaultFavoriteGroups(f.profile);
        cf::DefaultAreaLayout layout;
        Bytes raw, compressed, image;
        // Both builds write into the same layout. The resize below therefore reads the layout of
        // the second, compressed build.
        cf::BuildDefaultDatabase(f.db, f.profile, true, nullptr, raw, layout);
        cf::BuildDefaultDatabase(f.db, f.profile, false, nullptr, compressed, layout);
        // Selector 1 marks the build made with the flag true; selector 0 marks the one made with
        // false.
        seeds.Add("default_database", Prefixed(1, raw));
        // The compressed area without its filler keeps the seed small.
        compressed.resize(cf::kSubChunk1HeaderSize + layout.compressed + layout.padding + layout.chain);
        seeds.Add("default_database", Prefixed(0, compressed));
        // The user image is given two sectors of room.
        cf::BuildUserImage(f.db, image, 2 * cf::kSectorSize);
        seeds.Add("flash_image", image);
    }
    // A hand-built compressed area: an empty default block followed by a chain holding one
    // favourite item with two group names and one user-data item.
    seeds.Add("default_database",
              Prefixed(0, cf::test::CompressedAreaBytes(
                              cf::test::DefaultBlockBytes({}),
                              cf::test::ChainBytes({cf::test::FavoriteItemBytes({"News", "Films"}, 8),
                                                    cf::test::UserDataItemBytes(7, {1, 2, 3})}))));
    // A basic flash image listing a single satellite entry.
    seeds.Add("flash_image", cf::test::BasicImage(cf::test::EntriesFor({cf::test::SatId(1)}), 2).Image());
}

void AddImageSeeds(SeedWriter& seeds)
{
    cf::test::ImageBuilder small;
    // A small image with boot, default, user and code chunks in that order, so the chunk walk
    // meets every chunk kind the builder adds here.
    small.Add(cf::test::kTestBootId, cf::test::FirmwareBytes(0x100, 1), true)
        .Add(cf::test::kTestDefaultId, Bytes(0x80, 0xFF))
        .AddUser(Bytes(0x100, 0xFF))
        .Add(cf::test::kTestCodeId, cf::test::FirmwareBytes(0x80, 2), true);
    seeds.Add("chunk_walk", small.Build());
    const Bytes standard = cf::FlashImageBuilder::StandardImage(0x48000, 3);
    seeds.Add("chunk_walk", standard);

    // The chunk table a receiver would report for that image.
    cf::ImageChunks walk;
    cf::ParseImageChunks(standard, walk);
    // The table starts with two fixed bytes. Then come the first kRecordSize bytes of each chunk
    // that ParseImageChunks found, so its records match the chunks of the standard image.
    Bytes table{2, 0};
    for (const cf::ImageChunk& chunk : walk.chunks)
        table.insert(table.end(), standard.begin() + chunk.offset,
                     standard.begin() + chunk.offset + cf::ChunkTable::kRecordSize);
    seeds.Add("chunk_table", table);

    // The reply is, all big-endian: a 16-bit word, the table length as 16 bits, the table itself,
    // and the CRC-32/MPEG-2 of the table.
    cf::ByteWriter reply;
    reply.u16be(0xB700 + 0x21);
    reply.u16be(static_cast<uint32_t>(table.size()));
    reply.bytes(table.data(), table.size());
    reply.u32be(cf::Crc32Mpeg2(table));
    seeds.Add("legacy_version", reply.buffer());
    // The smallest reply: a zero length, no table, and the CRC of zero bytes.
    cf::ByteWriter plain;
    plain.u16be(0);
    plain.u32be(cf::Crc32Mpeg2(Bytes{}));
    seeds.Add("legacy_version", plain.buffer());
}

// The lamedb targets take the body after the header line; their first byte
// holds flags (bit 1 set: the header is in the body).
Bytes LamedbBody(const std::string& lamedb, uint8_t flags)
{
    // When the text has no newline, find gives npos, npos + 1 wraps to 0, and the whole text is
    // kept as the body.
    const std::string body = flags & 2 ? lamedb : lamedb.substr(lamedb.find('\n') + 1);
    return Prefixed(flags, Bytes(body.begin(), body.end()));
}

void AddEnigma2Seeds(SeedWriter& seeds)
{
    const cf::test::E2Settings settings = cf::test::GeneratedE2Settings(40, 2);
    for (int version : {4, 5}) {
        const std::string target = version == 4 ? "lamedb4" : "lamedb5";
        seeds.Add(target, LamedbBody(settings.Lamedb(version), 0));
        // Flags 0 and 3 give each version one seed with the header cut off and one with it kept.
        seeds.Add(target, LamedbBody(settings.Lamedb(version), 3));
    }
    const std::string index = settings.BouquetIndex(false);
    // The bouquet target's selector is 1 for the index seed and 0 for a single bouquet's text.
    seeds.Add("bouquet", Prefixed(1, Bytes(index.begin(), index.end())));
    std::string bouquet = settings.BouquetText(settings.bouquets[0]);
    // Adds a marker line and a stream service line to the generated bouquet text.
    bouquet += "#SERVICE 1:64:0:0:0:0:0:0:0:0::marker\n#DESCRIPTION marker\n"
               "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//host/s:Stream\n";
    seeds.Add("bouquet", Prefixed(0, Bytes(bouquet.begin(), bouquet.end())));
    // Covers the XML declaration, a comment, a named entity, a numeric character reference, both
    // quote styles, a negative position and a transponder without fec_inner.
    seeds.Add("satellites_xml",
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<!-- list -->\n<satellites>\n"
              "  <sat name=\"Hot &amp; Bird &#233;\" flags=\"1\" position=\"130\">\n"
              "    <transponder frequency=\"10719000\" symbol_rate=\"27500000\" "
              "polarization=\"1\" fec_inner=\"3\"/>\n  </sat>\n"
              "  <sat name='West' position='-70'><transponder frequency='3745000' "
              "symbol_rate='3750000' polarization='2'/></sat>\n</satellites>\n");
}

void AddImportSeeds(SeedWriter& seeds)
{
    // One satellite line and two program lines; the second program line carries two more fields.
    seeds.Add("text_import", cf::test::TextSatelliteLine("Astra 19.2E") +
                                 cf::test::TextProgramLine("Das Erste", "11836", "H", "27500") +
                                 cf::test::TextProgramLine("ZDF", "11953", "H", "27500", "110", "2"));
    seeds.Add("text_import", cf::test::GenerateTextList(12, 2, 3));
    const std::string sdx = cf::test::GenerateSdx(12, 2, 3);
    seeds.Add("satcodex_import", Prefixed(2, Bytes(sdx.begin(), sdx.end())));
    // A single-record list next to the generated one of many records.
    const std::string one = cf::test::SdxRecordBuilder().Satellite("Hotbird").TvProgram("Rai 1");
    seeds.Add("satcodex_import", Prefixed(0, Bytes(one.begin(), one.end())));
    AddEnigma2Seeds(seeds);
}

// Builds one framed packet: "HEAD", type, blank byte, 32-bit sequence, a zero byte, 32-bit payload
// length, a CRC over the header, then the payload and its own CRC.
Bytes PacketBytes(uint8_t type, uint8_t blank, uint32_t sequence, const Bytes& payload)
{
    cf::ByteWriter w;
    w.bytes("HEAD", 4);
    w.u8(type);
    w.u8(blank);
    w.u32be(sequence);
    w.u8(0);
    w.u32be(static_cast<uint32_t>(payload.size()));
    // The header CRC covers the 11 bytes after "HEAD": type 1 + blank 1 + sequence 4 + zero 1 +
    // length 4.
    w.u32be(cf::Crc32Mpeg2(cf::kCrc32Mpeg2Init, w.buffer().data() + 4, 11));
    w.bytes(payload.data(), payload.size());
    w.u32be(cf::Crc32Mpeg2(payload));
    return w.buffer();
}

void AddSerialSeeds(SeedWriter& seeds)
{
    const std::string text = "getstbinfo";
    seeds.Add("receive_packet", PacketBytes(cf::kPacketCommand, 0, 1, Bytes(text.begin(), text.end())));
    // The status and data packets are joined in one seed, so the target meets a packet boundary
    // inside its input.
    Bytes both = PacketBytes(cf::kPacketStatus, 0, 2, {0, 0, 0, 0, 7});
    const Bytes data = PacketBytes(cf::kPacketData, 0, 3, Bytes(64, 0x5A));
    both.insert(both.end(), data.begin(), data.end());
    seeds.Add("receive_packet", both);
}

void AddNameSeeds(SeedWriter& seeds)
{
    for (const char* name : {"Das Erste HD", "\xd8\xa7\xd9\x84\xd8\xac\xd8\xb2\xd9\x8a\xd8\xb1\xd8\xa9 HD",
                             "\xd9\x84\xd8\xa7 \xd9\x8a\xd9\x8a\xd9\x80\xd9\x89", "M6"}) {
        // The field holds 42 bytes. When EncodeName refuses a name, that name gives no name_decode
        // seed but still gives a name_encode seed.
        Bytes field(42);
        if (cf::EncodeName(field.data(), name, field.size())) seeds.Add("name_decode", field);
        const std::string text(name);
        // The name_encode seed's first byte, 42, is the same field size used for encoding here.
        seeds.Add("name_encode", Prefixed(42, Bytes(text.begin(), text.end())));
    }
}

void AddCsvSeeds(SeedWriter& seeds)
{
    // FreshDb(0) with FillCsvList gives the same list the CSV target applies its input to, so this
    // export matches what that target expects.
    cf::fuzz::DbFixture& f = cf::fuzz::FreshDb(0);
    cf::fuzz::FillCsvList(f.db);
    const std::string csv = cf::ExportCsv(f.db);
    seeds.Add("csv", csv);
    std::vector<cf::CsvRow> rows;
    cf::CsvError error;
    // At least three rows are needed, because rows 1 and 2 are edited below.
    if (!cf::ParseCsv(csv, rows, error) || rows.size() < 3) return;
    // The rows turned round, one name and one satellite changed, one row left out.
    std::reverse(rows.begin() + 1, rows.end());
    // Cell 0 is the satellite column, which the export puts first.
    rows[1].cells[0] = "Astra 1";
    rows[2].cells.back() = rows[2].cells.back() + "1";
    rows.pop_back();
    std::string edited;
    for (const cf::CsvRow& row : rows) cf::AppendCsvRow(edited, row.cells);
    seeds.Add("csv", edited);
    // A hand-written seed with a doubled quote, a quoted CRLF, a blank line, three high bytes at
    // the start of a line, and an empty quoted field.
    seeds.Add("csv", std::string("a,\"b\"\"c\",\"d\r\ne\"\n\n\xEF\xBB\xBF,\n\"\"\r\n"));
}

}  // namespace

int main(int argc, char** argv)
{
    // Exactly one argument, the output directory, is required; anything else exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    SeedWriter seeds(argv[1]);
    AddSchemaSeeds(seeds);
    AddDatabaseSeeds(seeds);
    AddImageSeeds(seeds);
    AddImportSeeds(seeds);
    AddSerialSeeds(seeds);
    AddNameSeeds(seeds);
    AddCsvSeeds(seeds);
    return 0;
}
