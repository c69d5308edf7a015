/*
 * Builds a fresh database and navigator tree from a tab-separated text file. ImportTextFile reads
 * the whole file, resets the database and tree, refuses UTF-16 byte-order marks, skips a UTF-8
 * mark and hands the bytes to TextImporter. TextImporter reads one line at a time: a line starting
 * with '*' opens a satellite, a line starting with ';' is skipped, and any other line is a program
 * of the current satellite. A program's TP is found or created from its frequency, polarization
 * and symbol-rate columns. Satellite, TP and program ids come from LowestFreeIds per parent. The
 * first unreadable line ends reading, while a failed node allocation fails the whole import.
 */
#include "TextFileImport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "FileUtil.h"
#include "ImportText.h"
#include "NavigatorModel.h"
#include "Prompter.h"

namespace cf {

namespace {

// A line needs 13 TABs; anything after the thirteenth TAB is not read into any field.
constexpr size_t kFieldsPerLine = 13;
constexpr size_t kMaxFieldCharacters = 99;
// Usable ids start at 1. Allocate returns 0 once every id up to the maximum is taken.
constexpr uint32_t kMaxSatId = 254;
constexpr uint32_t kMaxChildId = 1023;

using LineFields = std::array<std::string, kFieldsPerLine>;
using ColumnFields = std::array<const char*, kFieldsPerLine>;

// Template field set by each column; null: the column is not stored.
constexpr ColumnFields kSatelliteColumns = {"satname", "k22",       "v12",    "DiSEqC_port",
                                            nullptr,   nullptr,     "lnb_low", "lnb_power",
                                            nullptr,   nullptr,     nullptr,  nullptr,
                                            nullptr};
constexpr ColumnFields kProgramColumns = {"Service Name", "teletext_pid", "Video Pid", "Audio Pid1",
                                          "Audio Pid2",   "Audio Pid3",   "PCR Pid",   "frq",
                                          "sym",          "pol",          "level",     "Factory",
                                          "Service Type"};
// These three columns build the TP key and are stored on the TP, never on the program.
constexpr size_t kFrqColumn = 7;
constexpr size_t kSymColumn = 8;
constexpr size_t kPolColumn = 9;

bool StartsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> mark) {
    return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// One line: it must end with LF, hold a CR (the line ends there) and exactly 13
// TABs; each field holds at most 99 characters. A longer field makes the line
// unreadable like any other malformed line, which ends the import there.
bool ReadLine(ByteReader& reader, LineFields& fields) {
    if (reader.atEnd()) return false;
    const void* lf = std::memchr(reader.current(), '\n', reader.remaining());
    // A last line without an LF is not read; LineCount still counts it, so it appears among the
    // unread lines.
    if (!lf) return false;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(lf) - reader.current());
    std::string_view line(reinterpret_cast<const char*>(reader.current()), length);
    // The reader moves past the line before it is checked, but a failed line ends ReadLines
    // anyway.
    reader.skip(length + 1);
    const size_t cr = line.find('\r');
    if (cr == std::string_view::npos) return false;
    line = line.substr(0, cr);
    if (std::count(line.begin(), line.end(), '\t') != static_cast<std::ptrdiff_t>(kFieldsPerLine))
        return false;
    size_t start = 0;
    for (std::string& field : fields) {
        const size_t tab = line.find('\t', start);
        // Every field ends at a TAB, since exactly 13 were counted. The text is converted before
        // counting, so the 99 limit counts code points, not bytes.
        field = SingleByteTextToUtf8(line.substr(start, tab - start));
        if (CodePointCount(field) > kMaxFieldCharacters) return false;
        start = tab + 1;
    }
    return true;
}

// Only ASCII letters are folded, so TP keys differing just in the case of their frequency or
// symbol-rate text meet.
std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The lowest free id per parent, as a scan of the live nodes would find it.
// Ids are only ever added during an import, so each parent's search position
// only moves forward.
class LowestFreeIds {
public:
    explicit LowestFreeIds(uint32_t maxId) : m_maxId(maxId) {}

    // 0 when every id of the parent is taken.
    uint32_t Allocate(uint64_t parent) {
        Ids& ids = m_byParent[parent];
        if (ids.taken.empty()) ids.taken.assign(m_maxId + 1, false);
        while (ids.next <= m_maxId && ids.taken[ids.next]) ++ids.next;
        return ids.next <= m_maxId ? ids.next : 0;
    }
    // Records the id a new node of the parent carries.
    void Take(uint64_t parent, std::optional<uint32_t> id) {
        // Records the number as read back from the record, not the text written; an absent, zero
        // or out-of-range number is ignored.
        if (!id || *id < 1 || *id > m_maxId) return;
        Ids& ids = m_byParent[parent];
        if (ids.taken.empty()) ids.taken.assign(m_maxId + 1, false);
        ids.taken[*id] = true;
    }

private:
    struct Ids {
        std::vector<bool> taken;
        uint32_t next = 1;
    };
    uint32_t m_maxId;
    std::unordered_map<uint64_t, Ids> m_byParent;
};

// The sat id goes in the high half. Satellites all use parent 0, and TPs use their sat id with tp
// 0.
uint64_t ParentKey(uint32_t satId, uint32_t tpId = 0) { return uint64_t(satId) << 32 | tpId; }

class TextImporter {
public:
    TextImporter(ChannelDatabase& db, NavigatorModel& navigator)
        : m_db(db),
          m_nav(navigator),
          m_fields(db),
          m_progIdField(db.ProgIdFieldIndex()) {}

    // Processes lines until one cannot be read; false when the import fails.
    bool ReadLines(ByteReader& reader) {
        LineFields fields;
        while (ReadLine(reader, fields)) {
            ++m_linesRead;
            // An empty first field counts as a program line.
            const char first = fields[0].empty() ? '\0' : fields[0][0];
            if (first == ';') continue;
            if (first != '*') ++m_programs;
            if (!(first == '*' ? AddSatellite(fields) : AddProgram(fields))) return false;
        }
        return true;
    }
    int LinesRead() const { return m_linesRead; }
    int Programs() const { return m_programs; }

private:
    // Looks the index up through the cache, so each name is resolved against the template once.
    int Field(int kind, const char* name) { return m_fields(kind, name); }
    void Set(int kind, int slot, const char* name, const std::string& text) {
        m_db.SetNodeData(kind, slot, Field(kind, name), text, true);
    }
    // The raw stored number, as the lowest-free-id search compares it.
    std::optional<uint32_t> Stored(int kind, int slot, int positionField) const {
        return m_db.GetNodeNumber(kind, slot, positionField);
    }

    bool AddSatellite(const LineFields& fields);
    bool AddProgram(const LineFields& fields);
    NavItem* FindOrAddTransponder(const LineFields& fields);

    ChannelDatabase& m_db;
    NavigatorModel& m_nav;
    FieldIndexCache m_fields;
    const int m_progIdField;  // the index the id search reads
    NavItem* m_satellite = nullptr;
    int m_linesRead = 0;
    int m_programs = 0;
    std::unordered_map<std::string, NavItem*> m_tpByKey;  // of m_satellite, by folded key
    LowestFreeIds m_satIds{kMaxSatId};
    LowestFreeIds m_tpIds{kMaxChildId};
    LowestFreeIds m_progIds{kMaxChildId};
};

// A full database ends the import like a program line that finds no room.
bool TextImporter::AddSatellite(const LineFields& fields) {
    std::optional<NewNodeResult> created = m_db.NewNode(kSatNode);
    if (!created) return false;
    const int slot = created->slot;
    // The id is written before the name and columns and is read back afterward, so Take records
    // what the record actually holds.
    Set(kSatNode, slot, "sat_id", std::to_string(m_satIds.Allocate(0)));
    std::string name = WriteNodeName(m_db, kSatNode, slot, Field(kSatNode, "satname"),
                                     Field(kSatNode, "name_len"), std::string_view(fields[0]).substr(1));
    for (size_t c = 1; c < kFieldsPerLine; ++c)
        if (kSatelliteColumns[c]) Set(kSatNode, slot, kSatelliteColumns[c], fields[c]);
    const int satIdField = m_db.SatIdFieldIndex(kSatNode);
    m_satIds.Take(0, Stored(kSatNode, slot, satIdField));

    auto node = std::make_unique<NavNode>();
    node->kind = kNavSatellite;
    node->id = ReadNodeNumber(m_db, kSatNode, slot, satIdField).value_or(0);
    node->slotOrGroup = static_cast<uint32_t>(slot);
    node->parentItem = m_nav.SatelliteRootItem();
    node->name = name;
    m_satellite = &m_nav.InsertItem(m_nav.SatelliteRootItem(), std::move(name), std::move(node));
    // TPs are keyed per satellite, so an equal key under the next satellite creates a new TP.
    m_tpByKey.clear();
    return true;
}

NavItem* TextImporter::FindOrAddTransponder(const LineFields& fields) {
    const std::string& pol = fields[kPolColumn];
    // Only "H" or "h" is horizontal, stored as "0"; anything else, an empty field included, is
    // vertical and stored as "1".
    const bool horizontal = pol == "H" || pol == "h";
    const std::string key =
        "TP_" + fields[kFrqColumn] + (horizontal ? "_H_" : "_V_") + fields[kSymColumn];
    const std::string folded = AsciiLower(key);
    if (auto found = m_tpByKey.find(folded); found != m_tpByKey.end()) return found->second;

    std::optional<NewNodeResult> created = m_db.NewNode(kTpNode);
    if (!created) return nullptr;
    const int slot = created->slot;
    NavNode& sat = *m_satellite->node();
    Set(kTpNode, slot, "sat_id", std::to_string(sat.id));
    const uint32_t tpId = m_tpIds.Allocate(ParentKey(sat.id));
    Set(kTpNode, slot, "tp_id", std::to_string(tpId));
    Set(kTpNode, slot, "frq", fields[kFrqColumn]);
    Set(kTpNode, slot, "sym", fields[kSymColumn]);
    Set(kTpNode, slot, "pol", horizontal ? "0" : "1");
    const int tpIdField = m_db.TpIdFieldIndex(kTpNode);
    if (std::optional<uint32_t> parent = Stored(kTpNode, slot, m_db.SatIdFieldIndex(kTpNode)))
        m_tpIds.Take(ParentKey(*parent), Stored(kTpNode, slot, tpIdField));

    char prefix[32];
    // The tree shows the formatted prefix of the allocated tp id followed by the key, while
    // node->tpId is the number read back from the record.
    std::snprintf(prefix, sizeof prefix, kTpOrdinalPrefix, static_cast<int>(tpId));
    auto node = std::make_unique<NavNode>();
    node->kind = kNavTransponder;
    node->id = sat.id;
    node->tpId = ReadNodeNumber(m_db, kTpNode, slot, tpIdField).value_or(0);
    node->slotOrGroup = static_cast<uint32_t>(slot);
    node->parentNode = &sat;
    node->parentItem = m_satellite;
    node->name = prefix + key;
    std::string text = node->name;
    NavItem* item = &m_nav.InsertItem(m_satellite, std::move(text), std::move(node));
    m_tpByKey.emplace(folded, item);
    return item;
}

bool TextImporter::AddProgram(const LineFields& fields) {
    // A program before any satellite line fails the import.
    if (!m_satellite) {
        m_db.prompter().message(kTextUnrecognizedMessage);
        return false;
    }
    std::optional<NewNodeResult> created = m_db.NewNode(kProgNode);
    // The program is stored before its TP is looked up, which is why it must be deleted when no TP
    // can be made.
    if (!created) return false;
    const int slot = created->slot;
    WriteNodeName(m_db, kProgNode, slot, Field(kProgNode, "Service Name"),
                  Field(kProgNode, "name_len"), fields[0]);
    for (size_t c = 1; c < kFieldsPerLine; ++c)
        if (c != kFrqColumn && c != kSymColumn && c != kPolColumn)
            Set(kProgNode, slot, kProgramColumns[c], fields[c]);
    NavItem* tp = FindOrAddTransponder(fields);
    if (!tp) {
        m_db.DeleteNode(kProgNode, slot);  // no program without its TP
        return false;
    }
    const NavNode& tpNode = *tp->node();
    // Three, like the three audio PID columns written above.
    Set(kProgNode, slot, "audio_count", "3");
    // Program ids are counted separately for each pair of satellite and TP.
    Set(kProgNode, slot, "prog_id", std::to_string(m_progIds.Allocate(ParentKey(tpNode.id, tpNode.tpId))));
    Set(kProgNode, slot, "tp_id", std::to_string(tpNode.tpId));
    Set(kProgNode, slot, "sat_id", std::to_string(tpNode.id));
    std::optional<uint32_t> satId = Stored(kProgNode, slot, m_db.SatIdFieldIndex(kProgNode));
    std::optional<uint32_t> tpId = Stored(kProgNode, slot, m_db.TpIdFieldIndex(kProgNode));
    if (satId && tpId)
        m_progIds.Take(ParentKey(*satId, *tpId),
                       Stored(kProgNode, slot, m_progIdField));
    return true;
}

// Lines of a text: those ended by LF, and a last one without.
int LineCount(const std::vector<uint8_t>& bytes) {
    const auto count = static_cast<int>(std::count(bytes.begin(), bytes.end(), uint8_t('\n')));
    return count + (!bytes.empty() && bytes.back() != '\n' ? 1 : 0);
}

}  // namespace

bool ImportTextFile(ChannelDatabase& db, NavigatorModel& navigator, const Profile& profile,
                    const std::string& path, ImportSummary* summary) {
    // An empty path fails without a message and without touching the database.
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        db.prompter().message(kTextOpenFailedMessage);
        return false;
    }
    // The reset comes before the UTF-16 check, so a refused UTF-16 file leaves an empty database
    // and tree.
    db.Reset();
    db.AllocateNodeBuffer();
    navigator.ClearNavigatorTree();
    navigator.InsertRootItems();
    if (StartsWith(bytes, {0xFE, 0xFF}) || StartsWith(bytes, {0xFF, 0xFE})) {
        db.prompter().message(kTextUnicodeMessage);
        return false;
    }
    ByteReader reader(bytes);
    // Editors on this platform often start UTF-8 text with a byte-order mark;
    // it is not part of the first field.
    if (StartsWith(bytes, {0xEF, 0xBB, 0xBF})) reader.skip(3);
    TextImporter importer(db, navigator);
    // A failed line keeps whatever was already imported, but creates no favorite groups and fills
    // no summary.
    if (!importer.ReadLines(reader)) return false;
    db.CreateDefaultFavoriteGroups(profile);
    navigator.InsertFavoriteGroupItems();
    if (summary) {
        *summary = ImportSummary{};
        summary->import = true;
        summary->programs = importer.Programs();
        // Comment lines count as read. Only lines after the one that ended reading count as
        // unread, floored at 0.
        summary->unreadLines = std::max(0, LineCount(bytes) - importer.LinesRead());
    }
    return true;
}

}  // namespace cf
