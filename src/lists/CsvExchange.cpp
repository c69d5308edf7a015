/*
 * Turns the channel database's program list into CSV text and applies an edited CSV back onto it.
 * ListColumns fixes one column order that both directions share: satellite and TP columns first,
 * then every program field of the template. ExportCsv writes cells through CellText and
 * CellWriter. CsvApplier reads the header into that order, finds each row's program by its three
 * ids and checks every cell into a PlannedWrite. Nothing touches the database until every row has
 * passed; only then does Run apply the planned writes and the new program order.
 */
#include "CsvExchange.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "ByteIo.h"
#include "ChannelDatabase.h"
#include "FieldAccess.h"
#include "ImportText.h"
#include "ListSummary.h"
#include "NameCodec.h"
#include "PackedNode.h"
#include "ProgramCatalog.h"

namespace cf {

namespace {

// One column of the exported list: a field of the program or of its satellite or TP.
struct Column {
    std::string name;
    int kind = kProgNode;
    FieldRef field;        // absent when the template lacks it: the cells stay empty
    FieldRef lengthField;  // a name's length field (the Number declared just before it)
    // Stays -1 for satellite and TP columns, because ListColumns links lengths to names only among
    // program columns.
    int countedName = -1;  // a length field: the column of the name it counts
};

// Empty unless name is a String field that is not the first of its list and whose preceding field
// in the same kind's list is a Number. For example, a name at index 7 preceded by a Number yields
// FieldRef{6, ...}.
FieldRef LengthFieldOf(const ChannelDatabase& db, int kind, const FieldRef& name) {
    const FieldList* list = db.Schema().GetFieldList(kind, true);
    if (!name || name.field->kind != FieldKind::String || name.index == 0 || !list) return {};
    const NodeField& before = (*list)[size_t(name.index - 1)];
    if (before.kind != FieldKind::Number) return {};
    return FieldRef{name.index - 1, &before};
}

// Builds the columns in export order: "satellite" (field "satname"), then sat_orbit, then the TP's
// frq, pol and sym, then one column per program field in declaration order. The five satellite and
// TP columns are pushed even when the template lacks their field, so the program columns start at
// index 5.
std::vector<Column> ListColumns(const ChannelDatabase& db) {
    std::vector<Column> columns;
    auto add = [&](std::string header, int kind, const char* fieldName) {
        Column c;
        c.name = std::move(header);
        c.kind = kind;
        c.field = FindDeclaredField(db, kind, fieldName);
        c.lengthField = LengthFieldOf(db, kind, c.field);
        columns.push_back(std::move(c));
    };
    add("satellite", kSatNode, "satname");
    for (const char* name : {"sat_orbit"}) add(name, kSatNode, name);
    for (const char* name : {"frq", "pol", "sym"}) add(name, kTpNode, name);
    // Program column first + i holds program field i. The loop below relies on this to find a
    // length field's column from its field index.
    const size_t first = columns.size();
    if (const FieldList* list = db.Schema().GetFieldList(kProgNode, true)) {
        for (size_t i = 0; i < list->size(); ++i) {
            Column c;
            c.name = (*list)[i].name;
            c.field = FieldRef{int(i), &(*list)[i]};
            c.lengthField = LengthFieldOf(db, kProgNode, c.field);
            columns.push_back(std::move(c));
        }
    }
    // Example: a name at field index 7 whose length is at index 6 makes column first+6 record
    // countedName = first+7.
    for (size_t i = first; i < columns.size(); ++i)
        if (columns[i].lengthField)
            columns[first + size_t(columns[i].lengthField.index)].countedName = int(i);
    return columns;
}

// Where an array's elements lie in a node; false for widths the accessors do not read.
struct ArrayLayout {
    size_t start = 0, count = 0, bytes = 0;
};
bool LayoutOf(const ChannelDatabase& db, int kind, const NodeField& f, ArrayLayout& layout) {
    // Only whole 8-, 16- and 32-bit elements are handled, since ReadElement and the byte loops in
    // Write and CheckCountedGroups go byte by byte.
    if (f.width != 8 && f.width != 16 && f.width != 32) return false;
    if (!FieldFits(f, db.NodeSize(kind))) return false;
    // Example: wordIndex 3, bitOffset 16, totalBits 64 and width 16 give start 14, count 4 and 2
    // bytes per element.
    layout = {4 * size_t(f.wordIndex) + f.bitOffset / 8, f.totalBits / f.width, f.width / 8};
    return true;
}

// Reads little-endian: the bytes 0x34 0x12 with bytes 2 give 0x1234 (4660). Callers pass 1, 2 or
// 4, so the shift stays below 32.
uint32_t ReadElement(const uint8_t* p, size_t bytes) {
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
    return v;
}

// The elements of an array field into values (emptied first).
void ReadElements(const ChannelDatabase& db, int kind, int slot, const NodeField& f,
                  std::vector<uint32_t>& values) {
    values.clear();
    ArrayLayout layout;
    const uint8_t* node = db.NodeAddress(kind, slot);
    // With no node or no usable layout, values stays empty. CellText then writes an empty cell,
    // and CheckArray treats the field as holding no elements.
    if (!node || !LayoutOf(db, kind, f, layout)) return;
    for (size_t i = 0; i < layout.count; ++i)
        values.push_back(ReadElement(node + layout.start + i * layout.bytes, layout.bytes));
}

// An empty cell when the column has no field or the program lacks the satellite or TP (slot below
// 0). Otherwise a Number as unsigned decimal (empty when ReadNumber has no value), a name decoded,
// or an array as its elements separated by single blanks, e.g. "1 2 0 0".
std::string CellText(const ChannelDatabase& db, const Column& c, int slot) {
    if (!c.field || slot < 0) return {};
    switch (c.field->kind) {
        case FieldKind::Number: {
            const std::optional<uint32_t> v = ReadNumber(db, c.kind, slot, c.field);
            return v ? std::to_string(*v) : std::string();
        }
        case FieldKind::String:
            return ReadName(db, c.kind, slot, c.field);
        case FieldKind::Array: {
            std::string text;
            std::vector<uint32_t> values;
            ReadElements(db, c.kind, slot, *c.field.field, values);
            for (uint32_t v : values) {
                if (!text.empty()) text.push_back(' ');
                text += std::to_string(v);
            }
            return text;
        }
    }
    return {};
}

// Writes one program column's cells straight into the text: Numbers and
// arrays from the node's bytes when the field lies within a record, names
// decoded and quoted when they need it; anything else through CellText.
class CellWriter {
public:
    // Direct reading is decided once per column: only for a field within a program node's size,
    // and for arrays only when LayoutOf accepts the width. The writer keeps references to db and
    // column, so the columns vector must stay unchanged while writers are in use.
    CellWriter(const ChannelDatabase& db, const Column& column) : m_db(db), m_column(column) {
        const NodeField* f = column.field.field;
        if (!f || !FieldFits(*f, db.NodeSize(kProgNode))) return;
        m_direct = f->kind == FieldKind::Number ||
                   (f->kind == FieldKind::Array && LayoutOf(db, kProgNode, *f, m_layout));
    }

    // node is the program's node, looked up once per row by the caller; a null node sends even
    // direct columns down the slower path. scratch is shared by all writers and is overwritten
    // here.
    void Append(std::string& out, int slot, const uint8_t* node, std::string& scratch) const {
        const NodeField* f = m_column.field.field;
        if (!f) return;
        // Direct output goes in unquoted: digits and blanks never need quoting.
        if (m_direct && node) {
            if (f->kind == FieldKind::Number) {
                AppendNumber(out, ReadNumberField(*f, node));
                return;
            }
            for (size_t i = 0; i < m_layout.count; ++i) {
                if (i) out.push_back(' ');
                AppendNumber(
                    out, ReadElement(node + m_layout.start + i * m_layout.bytes, m_layout.bytes));
            }
            return;
        }
        // A failed read clears scratch, so the cell comes out empty instead of repeating the name
        // of the previous program.
        if (f->kind == FieldKind::String) {
            // Into the one scratch string: no allocation a name.
            if (!m_db.GetNodeData(kProgNode, slot, m_column.field.index, scratch, 0, true))
                scratch.clear();
        } else {
            scratch = CellText(m_db, m_column, slot);
        }
        AppendCsvCell(out, scratch);
    }

private:
    static void AppendNumber(std::string& out, uint32_t value) {
        // Digits right into the text's own room (to_chars needs no more than 10).
        const size_t used = out.size();
        // Growing to at least twice the capacity keeps reallocations rare over a long export. The
        // 10 bytes cover the widest uint32_t, 4294967295.
        if (out.capacity() - used < 10) out.reserve(2 * out.capacity() + 10);
        out.resize(used + 10);
        const auto [end, ec] = std::to_chars(out.data() + used, out.data() + used + 10, value);
        // Trims the unused room: for 1234 the text grew by 10 bytes and now ends 4 bytes past
        // used.
        out.resize(size_t(end - out.data()));
    }

    const ChannelDatabase& m_db;
    const Column& m_column;
    // True when Append reads the value straight from the node's bytes.
    bool m_direct = false;
    ArrayLayout m_layout;
};

// The node a column's cell of program p describes.
int NodeSlotOf(const Column& c, const ProgramEntry& p) {
    // A negative satSlot or tpSlot means the program has no such node; CellText and CheckCell test
    // for it.
    return c.kind == kSatNode ? p.satSlot : c.kind == kTpNode ? p.tpSlot : p.slot;
}

// The largest value a field of width bits holds: 12 gives 4095. Widths of 32 and above clamp to
// the uint32_t range.
uint64_t MaxOfWidth(uint32_t width) { return width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1; }

// Accepts only digits that fill the whole text, with no sign or blank. Texts over 10 characters
// are refused before parsing, so the uint64_t cannot overflow. Leading zeros count toward that
// limit: "0042" gives 42, but "00000000042" is refused. Example: "4096" with max 4095 gives
// nullopt.
std::optional<uint32_t> ParseDecimal(std::string_view text, uint64_t max) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
    return uint32_t(value);
}

// The first C0 or C1 control character (U+0000-U+001F, U+007F-U+009F) of
// UTF-8 text: a name keeps none of them as it reads back.
std::optional<uint32_t> FirstControlCharacter(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x20 || b == 0x7F) return b;
        // C1 characters U+0080-U+009F are 0xC2 followed by 0x80-0x9F in UTF-8, so the second byte
        // equals the code point: C2 85 returns 0x85.
        if (b == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return next;
        }
    }
    return std::nullopt;
}

// A change that ApplyCsv writes once every row has passed its checks.
struct PlannedWrite {
    int kind = kProgNode;
    int slot = -1;
    // An index into the applier's columns, not a header cell.
    size_t column = 0;
    std::string text;                // Numbers canonical, names as given
    std::vector<uint32_t> elements;  // arrays
};

struct ProgramKey {
    uint32_t sat, tp, prog;
    bool operator==(const ProgramKey&) const = default;
};
struct ProgramKeyHash {
    // Packs sat and tp into one 64-bit value, multiplies it by a fixed constant and XORs in prog,
    // so all three ids reach the hash.
    size_t operator()(const ProgramKey& k) const {
        return std::hash<uint64_t>()((uint64_t(k.sat) << 32 | k.tp) * 0x9E3779B97F4A7C15ull ^
                                     k.prog);
    }
};

// Works in two phases: every row is checked and its changes are collected into m_writes and
// m_order, then Run writes them all. Its maps and vectors are never reset, so one instance serves
// a single Run.
class CsvApplier {
public:
    CsvApplier(ChannelDatabase& db, const CsvApplyOptions& options)
        : m_db(db), m_options(options), m_catalog(db, false), m_columns(ListColumns(db)) {
        for (const Column& c : m_columns)
            m_inRecord.push_back(c.field && FieldFits(*c.field.field, db.NodeSize(c.kind)));
        m_layout = PackedLayoutOf(db.Schema(), kProgNode);
    }

    CsvApplyResult Run(std::string_view csv);

private:
    // Records the fault and returns false, so checks can end with return Fail(...). Each caller
    // stops on the first false, which keeps the first fault as the one reported.
    bool Fail(size_t line, size_t column, std::string message) {
        m_result.error = {line, column, std::move(message)};
        return false;
    }
    bool ReadHeader(const CsvRow& header);
    bool ReadRow(const CsvRow& row);
    bool FindProgram(const CsvRow& row, size_t& program);
    bool CheckCell(const CsvRow& row, size_t cell, const ProgramEntry& p);
    bool CheckNumber(const CsvRow& row, size_t cell, const Column& c, int slot, PlannedWrite& w,
                     bool& differs);
    bool CheckName(const CsvRow& row, size_t cell, const Column& c, int slot, PlannedWrite& w,
                   bool& differs);
    bool CheckArray(const CsvRow& row, size_t cell, const Column& c, int slot, PlannedWrite& w,
                    bool& differs);
    bool NameCellDiffers(const CsvRow& row, const Column& lengthColumn,
                         const ProgramEntry& p) const;
    // False when an earlier row gave the satellite or TP cell another value;
    // first set when this row is the first to give it.
    bool Agree(const CsvRow& row, size_t cell, const PlannedWrite& w, bool& first);
    bool CheckKeys();
    bool CheckCountedGroups(const CsvRow& row, const ProgramEntry& p, size_t firstWrite);
    void Write(const PlannedWrite& w);
    void Reorder();

    ChannelDatabase& m_db;
    CsvApplyOptions m_options;
    ProgramCatalog m_catalog;
    std::vector<Column> m_columns;
    std::vector<size_t> m_columnOfCell;  // header cell -> column
    std::vector<int> m_cellOfColumn;     // column -> header cell, -1 when absent
    // The header cells of sat_id, tp_id and prog_id, in that order.
    size_t m_keyCells[3] = {0, 0, 0};
    // Filled by CheckKeys; the value is the program's index in m_catalog.Programs().
    std::unordered_map<ProgramKey, size_t, ProgramKeyHash> m_programByKey;
    std::vector<size_t> m_rowLineOfProgram;  // 0: no row yet
    std::vector<size_t> m_order;             // programs in row order
    // Collected while rows are read and written only after the last row passes.
    std::vector<PlannedWrite> m_writes;
    std::vector<bool> m_inRecord;  // column -> its field lies within a record
    // Scratch for CheckArray: the database's elements and the cell's elements.
    std::vector<uint32_t> m_current, m_given;
    PackedLayout m_layout;  // how a saved list stores a program
    // The value the first row gave a satellite or TP cell, and that row's line:
    // every row of that satellite or TP must give the same, even one that
    // keeps the database's value.
    struct SharedValue {
        std::string text;
        std::vector<uint32_t> elements;
        size_t line = 0;
    };
    // Keyed by kind, slot and column, packed as Agree packs them.
    std::unordered_map<uint64_t, SharedValue> m_shared;
    CsvApplyResult m_result;
};

// Maps each header cell to a column by its exact name. The header may hold any subset of the
// columns in any order, as long as the three key columns are among them. When two columns share a
// name, try_emplace keeps the first.
bool CsvApplier::ReadHeader(const CsvRow& header) {
    std::unordered_map<std::string, size_t> byName;
    for (size_t i = 0; i < m_columns.size(); ++i) byName.try_emplace(m_columns[i].name, i);
    m_cellOfColumn.assign(m_columns.size(), -1);
    for (size_t cell = 0; cell < header.cells.size(); ++cell) {
        const std::string& name = header.cells[cell];
        auto it = byName.find(name);
        if (it == byName.end())
            return Fail(header.line, cell + 1, "unknown column \"" + name + "\"");
        // m_cellOfColumn is still -1 for a column not yet seen, so a second cell with the same
        // name is caught here.
        if (m_cellOfColumn[it->second] >= 0)
            return Fail(header.line, cell + 1, "column \"" + name + "\" appears twice");
        m_cellOfColumn[it->second] = int(cell);
        m_columnOfCell.push_back(it->second);
    }
    const char* keys[3] = {"sat_id", "tp_id", "prog_id"};
    for (size_t k = 0; k < 3; ++k) {
        auto it = byName.find(keys[k]);
        if (it == byName.end() || m_cellOfColumn[it->second] < 0)
            return Fail(header.line, 0,
                        std::string("the key column \"") + keys[k] + "\" is missing");
        m_keyCells[k] = size_t(m_cellOfColumn[it->second]);
    }
    return true;
}

// The key cells take any 32-bit decimal. A row whose ids match no program fails at the prog_id
// cell, as does a second row for an already claimed program, so rows and programs match one to
// one.
bool CsvApplier::FindProgram(const CsvRow& row, size_t& program) {
    uint32_t ids[3];
    for (size_t k = 0; k < 3; ++k) {
        const size_t cell = m_keyCells[k];
        const std::optional<uint32_t> id = ParseDecimal(row.cells[cell], 0xFFFFFFFFull);
        if (!id) return Fail(row.line, cell + 1, "\"" + row.cells[cell] + "\" is not a number");
        ids[k] = *id;
    }
    auto it = m_programByKey.find({ids[0], ids[1], ids[2]});
    const size_t progCell = m_keyCells[2] + 1;
    if (it == m_programByKey.end())
        return Fail(row.line, progCell,
                    "no program has sat_id " + std::to_string(ids[0]) + ", tp_id " +
                        std::to_string(ids[1]) + ", prog_id " + std::to_string(ids[2]));
    program = it->second;
    // Row lines start at 1, so 0 means no row has claimed the program yet.
    if (m_rowLineOfProgram[program])
        return Fail(row.line, progCell,
                    "the program of line " + std::to_string(m_rowLineOfProgram[program]) +
                        " is given again");
    m_rowLineOfProgram[program] = row.line;
    return true;
}

// The value is parsed against the field's width, so "300" fails for an 8-bit field (max 255).
// w.text gets the canonical form: "007" plans "7" and compares equal to a stored 7.
bool CsvApplier::CheckNumber(const CsvRow& row, size_t cell, const Column& c, int slot,
                             PlannedWrite& w, bool& differs) {
    const std::string& text = row.cells[cell];
    const std::optional<uint32_t> value = ParseDecimal(text, MaxOfWidth(c.field->width));
    if (!value)
        return Fail(row.line, cell + 1,
                    "\"" + text + "\" is not a number of " +
                        std::to_string(std::min(c.field->width, 32u)) + " bits for \"" + c.name +
                        "\"");
    // Straight from the node when the field lies within a record.
    const uint8_t* node =
        m_inRecord[size_t(&c - m_columns.data())] ? m_db.NodeAddress(c.kind, slot) : nullptr;
    // The column's index comes from c's place in m_columns, so c must refer into that vector. When
    // ReadNumber has no value, the comparison with the parsed value makes differs true.
    differs = (node ? std::optional<uint32_t>(ReadNumberField(*c.field.field, node))
                    : ReadNumber(m_db, c.kind, slot, c.field)) != value;
    w.text = std::to_string(*value);
    return true;
}

// A name equal to the database's decoded name passes unchecked, even one that holds control
// characters. Only a changed name must be free of them and fit the field once encoded.
bool CsvApplier::CheckName(const CsvRow& row, size_t cell, const Column& c, int slot,
                           PlannedWrite& w, bool& differs) {
    const std::string& text = row.cells[cell];
    w.text = text;
    differs = ReadName(m_db, c.kind, slot, c.field) != text;
    if (!differs) return true;
    if (const std::optional<uint32_t> control = FirstControlCharacter(text)) {
        char code[8];
        std::snprintf(code, sizeof code, "U+%04X", unsigned(*control));
        return Fail(row.line, cell + 1,
                    "the name holds the control character " + std::string(code) + ", which \"" +
                        c.name + "\" cannot keep");
    }
    // The name is encoded into a throwaway buffer only to test it; Write encodes it again through
    // WriteNodeName. The message's limit is (bytes - 2) / 2, so a 34-byte field says "16 UTF-16
    // units at most".
    const size_t bytes = c.field->totalBits / 8;
    std::vector<uint8_t> scratch(bytes);
    if (!EncodeName(scratch.data(), text, bytes))
        return Fail(row.line, cell + 1,
                    "the name does not fit \"" + c.name + "\" (" +
                        std::to_string(bytes >= 2 ? (bytes - 2) / 2 : 0) +
                        " UTF-16 units at most) or is not UTF-8 text");
    return true;
}

bool CsvApplier::CheckArray(const CsvRow& row, size_t cell, const Column& c, int slot,
                            PlannedWrite& w, bool& differs) {
    // Scratch vectors of the applier: no allocation a cell.
    std::vector<uint32_t>& current = m_current;
    std::vector<uint32_t>& given = m_given;
    ReadElements(m_db, c.kind, slot, *c.field.field, current);
    given.clear();
    const std::string& text = row.cells[cell];
    size_t pos = 0;
    // Splits on runs of blanks; an empty or all-blank cell gives no elements. Example: a 4-element
    // field holding 1 2 3 4 with the cell "5  6" gives 5 6, padded below to 5 6 0 0, which
    // differs.
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        size_t end = text.find(' ', pos);
        if (end == std::string::npos) end = text.size();
        if (end == pos) break;
        const std::string_view item(text.data() + pos, end - pos);
        const std::optional<uint32_t> v = ParseDecimal(item, MaxOfWidth(c.field->width));
        // Fails on a bad item, or on one item more than the field holds. When ReadElements found
        // no layout, current is empty and the first item fails here.
        if (!v || given.size() == current.size())
            return Fail(row.line, cell + 1,
                        "\"" + text + "\" is not a list of at most " +
                            std::to_string(current.size()) + " numbers of " +
                            std::to_string(c.field->width) + " bits for \"" + c.name + "\"");
        given.push_back(*v);
        pos = end;
    }
    // Missing trailing elements become 0.
    given.resize(current.size(), 0);
    differs = given != current;
    // Kept for the write, and for comparing rows of one satellite or TP.
    if (differs || c.kind != kProgNode) w.elements = given;
    return true;
}

// True when this row changes the name that lengthColumn counts. False when that name's column is
// not in the header.
bool CsvApplier::NameCellDiffers(const CsvRow& row, const Column& lengthColumn,
                                 const ProgramEntry& p) const {
    const int nameCell = m_cellOfColumn[size_t(lengthColumn.countedName)];
    if (nameCell < 0) return false;
    const Column& name = m_columns[size_t(lengthColumn.countedName)];
    return ReadName(m_db, name.kind, NodeSlotOf(name, p), name.field) !=
           row.cells[size_t(nameCell)];
}

bool CsvApplier::Agree(const CsvRow& row, size_t cell, const PlannedWrite& w, bool& first) {
    // Puts kind above bit 56, slot from bit 24 and the column index below it, so each field of one
    // satellite or TP node has one entry. Numbers compare in canonical form ("07" agrees with
    // "7"), names as given, and arrays after padding.
    const uint64_t key = (uint64_t(uint32_t(w.kind)) << 56) | (uint64_t(uint32_t(w.slot)) << 24) |
                         uint64_t(w.column);
    auto [it, added] = m_shared.try_emplace(key);
    first = added;
    if (added) {
        it->second = {w.text, w.elements, row.line};
        return true;
    }
    if (it->second.text == w.text && it->second.elements == w.elements) return true;
    return Fail(row.line, cell + 1,
                "line " + std::to_string(it->second.line) + " gives \"" + m_columns[w.column].name +
                    "\" of the same " + (w.kind == kSatNode ? "satellite" : "TP") +
                    " another value");
}

// Checks one cell of row against program p, and plans a write when the cell changes the database.
bool CsvApplier::CheckCell(const CsvRow& row, size_t cell, const ProgramEntry& p) {
    const size_t columnIndex = m_columnOfCell[cell];
    const Column& c = m_columns[columnIndex];
    // The key cells only locate the program; they are never written.
    if (cell == m_keyCells[0] || cell == m_keyCells[1] || cell == m_keyCells[2]) return true;
    const int slot = NodeSlotOf(c, p);
    // With no field, or no satellite or TP to hold it, a cell may only be empty, which is what
    // ExportCsv writes there.
    if (!c.field || slot < 0) {
        if (row.cells[cell].empty()) return true;
        return Fail(row.line, cell + 1,
                    !c.field ? "the template has no field \"" + c.name + "\""
                             : std::string("the program has no ") +
                                   (c.kind == kSatNode ? "satellite" : "TP") + " to take \"" +
                                   c.name + "\"");
    }
    PlannedWrite w{c.kind, slot, columnIndex, {}, {}};
    bool differs = false;
    bool ok = false;
    switch (c.field->kind) {
        case FieldKind::Number:
            ok = CheckNumber(row, cell, c, slot, w, differs);
            break;
        case FieldKind::String:
            ok = CheckName(row, cell, c, slot, w, differs);
            break;
        case FieldKind::Array:
            ok = CheckArray(row, cell, c, slot, w, differs);
            break;
    }
    if (!ok) return false;
    // Agree runs before the differs test, so a row that keeps the database's value still fixes the
    // value that every later row of that node must give.
    if (c.kind != kProgNode) {
        // One satellite or TP stands in many rows; the first row plans its write.
        bool first = false;
        if (!Agree(row, cell, w, first)) return false;
        if (!first) return true;
    }
    if (!differs) return true;
    // A changed length passes only beside a changed name, and is then dropped, so valuesChanged
    // counts the pair once.
    if (c.countedName >= 0) {
        // The name's own write sets its length.
        if (NameCellDiffers(row, c, p)) return true;
        return Fail(row.line, cell + 1,
                    "\"" + c.name + "\" is the length of \"" +
                        m_columns[size_t(c.countedName)].name +
                        "\" and follows it; it cannot be set on its own");
    }
    m_writes.push_back(std::move(w));
    return true;
}

bool CsvApplier::ReadRow(const CsvRow& row) {
    // The error points at the first missing or first extra cell: with 10 header cells, a row of 8
    // fails at column 9 and a row of 12 at column 11.
    if (row.cells.size() != m_columnOfCell.size())
        return Fail(row.line, std::min(row.cells.size(), m_columnOfCell.size()) + 1,
                    std::to_string(row.cells.size()) + " fields where the header has " +
                        std::to_string(m_columnOfCell.size()));
    size_t program = 0;
    if (!FindProgram(row, program)) return false;
    // The program joins the order before its cells are checked. A failing cell ends the whole run,
    // so a half-checked row is never applied.
    m_order.push_back(program);
    const ProgramEntry& p = m_catalog.Programs()[program];
    const size_t planned = m_writes.size();
    for (size_t cell = 0; cell < row.cells.size(); ++cell)
        if (!CheckCell(row, cell, p)) return false;
    // The counted-group check runs only when this row planned a write. A program whose stored
    // counts already disagree still passes when its row changes nothing.
    return planned == m_writes.size() || CheckCountedGroups(row, p, planned);
}

// A saved list keeps a count's worth of each counted array (the audio PIDs and
// languages, the CA system ids) and no more: a row whose count and elements
// disagree would not read back as it was applied.
bool CsvApplier::CheckCountedGroups(const CsvRow& row, const ProgramEntry& p, size_t firstWrite) {
    // Works on a copy of the program's node with this row's planned program Numbers and arrays
    // applied; names and satellite or TP writes are not applied to it. Without a valid packed
    // layout or a node there is nothing to check.
    const uint8_t* live = m_db.NodeAddress(kProgNode, p.slot);
    if (!m_layout.valid || !live) return true;
    std::vector<uint8_t> node(live, live + m_db.NodeSize(kProgNode));
    for (size_t i = firstWrite; i < m_writes.size(); ++i) {
        const PlannedWrite& w = m_writes[i];
        const NodeField& f = *m_columns[w.column].field.field;
        if (w.kind != kProgNode || !FieldFits(f, node.size())) continue;
        ArrayLayout layout;
        if (f.kind == FieldKind::Number)
            WriteNumberField(f, node.data(), ParseDecimal(w.text, 0xFFFFFFFFull).value_or(0));
        else if (f.kind == FieldKind::Array && LayoutOf(m_db, kProgNode, f, layout))
            for (size_t e = 0; e < w.elements.size() && e < layout.count; ++e)
                for (size_t b = 0; b < layout.bytes; ++b)
                    node[layout.start + e * layout.bytes + b] = uint8_t(w.elements[e] >> (8 * b));
    }
    // Only the audio_count and cas_count groups are checked. Example: 8-byte arrays of 2-byte
    // elements have room for 4. A count of 2 needs bytes 4 to 7 of each array to be zero, and a
    // count of 5 fails outright.
    for (const CountedGroup& g : m_layout.groups) {
        if (g.count->name != "audio_count" && g.count->name != "cas_count") continue;
        const size_t end = g.dataOffset + g.arrays * g.arrayBytes;
        // Groups whose count or data lie outside the node, or whose elements are zero bytes wide,
        // are skipped before any division by elementBytes.
        if (!FieldFits(*g.count, node.size()) || end > node.size() || !g.elementBytes) continue;
        const uint32_t count = ReadNumberField(*g.count, node.data());
        const size_t room = g.arrayBytes / g.elementBytes;
        bool kept = count <= room;
        for (size_t a = 0; kept && a < g.arrays; ++a) {
            const auto first = node.begin() + long(g.dataOffset + a * g.arrayBytes);
            kept = std::all_of(first + long(count * g.elementBytes), first + long(g.arrayBytes),
                               [](uint8_t b) { return b == 0; });
        }
        if (kept) continue;
        const auto column = std::find_if(m_columns.begin(), m_columns.end(),
                                         [&](const Column& c) { return c.field.field == g.count; });
        // The fault is placed at the count's header cell, or at column 0 when the count is not in
        // the header.
        const int cell =
            column == m_columns.end() ? -1 : m_cellOfColumn[size_t(column - m_columns.begin())];
        return Fail(row.line, cell < 0 ? 0 : size_t(cell) + 1,
                    "\"" + g.count->name + "\" " + std::to_string(count) +
                        " and the values it counts disagree: a saved list keeps at most " +
                        std::to_string(room) + " values and none past the count");
    }
    return true;
}

// Numbers go through SetNodeData as canonical text, names with their length field through
// WriteNodeName, and arrays byte by byte little-endian, the way ReadElement reads them.
void CsvApplier::Write(const PlannedWrite& w) {
    const Column& c = m_columns[w.column];
    switch (c.field->kind) {
        case FieldKind::Number:
            m_db.SetNodeData(w.kind, w.slot, c.field.index, w.text, true);
            break;
        case FieldKind::String:
            WriteNodeName(m_db, w.kind, w.slot, c.field.index, c.lengthField.index, w.text);
            break;
        case FieldKind::Array: {
            ArrayLayout layout;
            uint8_t* node = m_db.NodeAddress(w.kind, w.slot);
            if (!node || !LayoutOf(m_db, w.kind, *c.field.field, layout)) break;
            for (size_t i = 0; i < w.elements.size() && i < layout.count; ++i)
                for (size_t b = 0; b < layout.bytes; ++b)
                    node[layout.start + i * layout.bytes + b] = uint8_t(w.elements[i] >> (8 * b));
            break;
        }
    }
}

// The new order lists the programs in row order, then the programs without a row in catalog order,
// unless deleteMissing leaves those out and counts them as deleted. Example: catalog A B C with
// rows C A gives C A B against A B C, so 3 moved. With deleteMissing it gives C A against A C: 2
// moved and 1 deleted.
void CsvApplier::Reorder() {
    const std::vector<ProgramEntry>& programs = m_catalog.Programs();
    std::vector<int> order;
    order.reserve(programs.size());
    for (size_t program : m_order) order.push_back(programs[program].slot);
    for (size_t i = 0; i < programs.size(); ++i) {
        if (m_rowLineOfProgram[i]) continue;
        if (m_options.deleteMissing) {
            ++m_result.programsDeleted;
            continue;
        }
        order.push_back(programs[i].slot);
    }
    // Moved: the programs whose place differs from the one they had among the kept ones.
    std::vector<int> before;
    before.reserve(order.size());
    for (size_t i = 0; i < programs.size(); ++i)
        if (m_rowLineOfProgram[i] || !m_options.deleteMissing) before.push_back(programs[i].slot);
    // order and before hold the same programs, so their sizes match.
    for (size_t i = 0; i < order.size(); ++i) m_result.programsMoved += order[i] != before[i];
    SetProgramOrder(m_db, order);
}

// A row finds its program by the three ids: a database in which two programs
// share them cannot take rows at all.
bool CsvApplier::CheckKeys() {
    const std::vector<ProgramEntry>& programs = m_catalog.Programs();
    // Sizes m_rowLineOfProgram and fills m_programByKey, which FindProgram needs, so this runs
    // before any row.
    m_rowLineOfProgram.assign(programs.size(), 0);
    m_programByKey.reserve(programs.size());
    for (size_t i = 0; i < programs.size(); ++i) {
        const ProgramEntry& p = programs[i];
        if (!m_programByKey.try_emplace({p.satId, p.tpId, p.progId}, i).second)
            return Fail(0, 0,
                        "more than one program has sat_id " + std::to_string(p.satId) + ", tp_id " +
                            std::to_string(p.tpId) + ", prog_id " + std::to_string(p.progId) +
                            ": rows cannot be told apart, so none is applied");
    }
    return true;
}

// Nothing is written unless the keys, the CSV syntax and every row pass; then the writes go in the
// order they were planned, followed by the new order. A file with only a header changes no values,
// but with deleteMissing it counts every program as deleted.
CsvApplyResult CsvApplier::Run(std::string_view csv) {
    if (!CheckKeys()) return m_result;
    // Record by record as the text is read: the rows are never all held.
    size_t records = 0;
    if (!ForEachCsvRow(csv, m_result.error, [&](CsvRow& row) {
            // records counts the header as well, which is why rows is records - 1.
            return records++ == 0 ? ReadHeader(row) : ReadRow(row);
        }))
        return m_result;
    // Empty text, or text of only blank lines and a byte-order mark, yields no record at all.
    if (records == 0) {
        Fail(1, 0, "the file has no header row");
        return m_result;
    }
    for (const PlannedWrite& w : m_writes) Write(w);
    Reorder();
    m_result.rows = records - 1;
    m_result.valuesChanged = m_writes.size();
    m_result.ok = true;
    return m_result;
}

}  // namespace

// The header row holds the column names, the same names ReadHeader looks up. The reserve assumes
// about 4 bytes a cell plus 32 a row.
std::string ExportCsv(const ChannelDatabase& db) {
    const std::vector<Column> columns = ListColumns(db);
    const ProgramCatalog catalog(db, false);
    std::string out;
    std::vector<std::string> cells;
    for (const Column& c : columns) cells.push_back(c.name);
    AppendCsvRow(out, cells);
    const std::vector<ProgramEntry>& programs = catalog.Programs();
    out.reserve(out.size() + programs.size() * (columns.size() * 4 + 32));
    // The satellite and TP columns come first and repeat for every program of
    // a TP: written once per TP.
    size_t shared = 0;
    while (shared < columns.size() && columns[shared].kind != kProgNode) ++shared;
    // Keyed by the satellite and TP slots. A negative slot becomes a large unsigned value, so it
    // still gets its own cached prefix.
    std::unordered_map<uint64_t, std::string> sharedText;
    std::vector<CellWriter> writers;
    for (size_t i = shared; i < columns.size(); ++i) writers.emplace_back(db, columns[i]);
    std::string name;
    for (const ProgramEntry& p : programs) {
        const uint64_t key = (uint64_t(uint32_t(p.satSlot)) << 32) | uint32_t(p.tpSlot);
        auto [it, added] = sharedText.try_emplace(key);
        if (added) {
            cells.resize(shared);
            for (size_t i = 0; i < shared; ++i)
                cells[i] = CellText(db, columns[i], NodeSlotOf(columns[i], p));
            // The prefix is kept without its line end, so each program row can continue it with a
            // comma.
            AppendCsvRow(it->second, cells);
            it->second.resize(it->second.size() - 2);  // its CR LF
        }
        out += it->second;
        const uint8_t* node = db.NodeAddress(kProgNode, p.slot);
        for (size_t i = 0; i < writers.size(); ++i) {
            if (i || shared) out.push_back(',');
            // name is the one scratch string that every CellWriter uses for decoding names.
            writers[i].Append(out, p.slot, node, name);
        }
        out += "\r\n";
    }
    return out;
}

std::string CsvApplySummaryText(const CsvApplyResult& r) {
    return std::to_string(r.rows) + " rows, " + std::to_string(r.valuesChanged) +
           " values changed, " + std::to_string(r.programsMoved) + " programs moved, " +
           std::to_string(r.programsDeleted) + " deleted";
}

// Builds a fresh CsvApplier for each call, because an applier serves only one Run.
CsvApplyResult ApplyCsv(ChannelDatabase& db, std::string_view csv, const CsvApplyOptions& options) {
    return CsvApplier(db, options).Run(csv);
}

}  // namespace cf
