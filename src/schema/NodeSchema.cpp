#include "NodeSchema.h"

#include <algorithm>
#include <cstring>

#include "ByteIo.h"
#include "Prompter.h"

namespace cf {

const std::array<const char*, kNodeKindCount> kKindMarkers = {
    "/*#tp_node@*/", "/*#sat_node@*/", "/*#prog_node@*/", "/*#def_prog_node@*/"};

namespace {

constexpr size_t kNpos = std::string_view::npos;

// Type words, tried in this order against the start of a declaration. Two-word
// types ("unsigned int x") match none of them and are rejected: templates
// declare their fields with these words only.
struct TypeWord {
    std::string_view word;
    uint32_t width;
};
constexpr TypeWord kTypeWords[] = {{"UINT32", 32}, {"UINT16", 16}, {"UINT8", 8}, {"char", 8},
                                   {"short", 16},  {"int", 32},    {"long", 32}};

// A position table holds maxPos+2 entries, so an absurd "pos" would ask for
// gigabytes. Real templates number a few dozen columns; larger values reject
// the declaration (or the compiled section that carries them).
constexpr int32_t kMaxFieldPos = 65535;

// The compiled file stores field counts in 16 bits.
constexpr size_t kMaxFieldsPerKind = 0xFFFF;

constexpr uint16_t kMaxMarkerLength = 1023;

constexpr size_t kMaxTemplateBytes = 64u << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSkippable(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';'; }

std::string_view DropSkippable(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsSkippable(s[i])) ++i;
    return s.substr(i);
}

std::string_view DropBlanks(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    return s.substr(i);
}

std::string_view TrimBlanks(std::string_view s) {
    s = DropBlanks(s);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

size_t FindBlankOrTab(std::string_view s) { return s.find_first_of(" \t"); }

bool ToggleQuote(std::string_view s, size_t i) {
    return s[i] == '"' && (i == 0 || s[i - 1] != '\\');
}

int KindOfMarker(std::string_view marker) {
    for (int k = 0; k < kNodeKindCount; ++k)
        if (marker == kKindMarkers[k]) return k;
    return -1;
}

// The body after marker, up to (not including) its first "}", with leading
// blanks, line ends and ";" dropped; false when it cannot be found.
bool FindBody(std::string_view marker, std::string_view text, std::string_view& body) {
    size_t m = text.find(marker);
    if (m == kNpos) return false;
    std::string_view rest = DropSkippable(text.substr(m + marker.size()));
    size_t brace = rest.find('{');
    if (brace != kNpos) {
        if (brace > 1) return false;
        rest = rest.substr(brace + 1);
    }
    size_t close = rest.find('}');
    if (close == kNpos) return false;
    body = DropSkippable(rest.substr(0, close));
    return true;
}

// Walks an annotation's items. The position of the first "//" at or after the
// walk's start is found once: every later item starts before it (a walk that
// reaches it ends the list), so each call finds the same one and the walk over
// a long annotation stays linear.
int SplitFrom(std::string_view text, char c, size_t commentPos) {
    size_t start = 0;
    while (start < text.size() && IsBlank(text[start])) ++start;
    bool inString = false;
    int depth = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (i == commentPos) return -1;
        if (ToggleQuote(text, i)) {
            inString = !inString;
            continue;
        }
        if (inString) continue;
        if (text[i] == c && depth == 0) return static_cast<int>(i);
        if (text[i] == '{' && c != '{') ++depth;
        if (text[i] == '}' && c != '}') --depth;
    }
    return -1;
}

size_t CommentPosIn(std::string_view text) {
    std::string_view trimmed = DropBlanks(text);
    size_t s = trimmed.find("//");
    return s == kNpos ? kNpos : s + (text.size() - trimmed.size());
}

// What the annotation of one declaration says.
struct Annotation {
    std::string name;
    bool isString = false;
    uint32_t masked = 0;
    int32_t pos = -1;
};

// Handles one "key:value" item; false (after the "%s error" message) when the
// item has no key.
bool HandleItem(std::string_view item, std::string_view remaining, Annotation& a,
                Prompter* prompter) {
    size_t colon = item.find(':');
    if (colon == kNpos || colon == 0) {
        if (prompter) prompter->message(std::string(remaining) + " error");
        return false;
    }
    std::string_view key = TrimBlanks(item.substr(0, colon));
    std::string_view value = TrimBlanks(item.substr(colon + 1));
    if (key == "name") {
        a.name.assign(value);
    } else if (key == "type") {
        if (value == "string") a.isString = true;
    } else if (key == "pos") {
        a.pos = static_cast<int32_t>(ParseNumber(value));
    } else if (key == "masked") {
        a.masked = ParseNumber(value);
    }
    return true;
}

void ParseAnnotation(std::string_view content, Annotation& a, Prompter* prompter) {
    std::string_view rest = DropBlanks(content);
    if (rest.empty()) return;
    const size_t commentPos = CommentPosIn(rest);
    size_t offset = 0;  // of rest within the first item's text, for commentPos
    for (;;) {
        size_t localComment = commentPos == kNpos || commentPos < offset ? kNpos
                                                                         : commentPos - offset;
        int sep = SplitFrom(rest, '|', localComment);
        std::string_view item = sep < 0 ? rest : rest.substr(0, size_t(sep));
        if (!HandleItem(item, rest, a, prompter) || sep < 0) return;
        rest = rest.substr(size_t(sep) + 1);
        offset += size_t(sep) + 1;
    }
}

// The identifier of a declaration (step 6 of the declaration rules); false
// when there is no blank after the type word or a "[" has no "]".
bool ParseIdentifier(std::string_view d, bool annotated, std::string& identifier,
                     uint32_t& count) {
    size_t i = FindBlankOrTab(d);
    if (i == kNpos) return false;
    std::string r(d.substr(i + 1));
    size_t j = FindBlankOrTab(r);
    if (j != kNpos && j > 0) {
        std::string t = r.substr(j);
        r.resize(j);
        size_t close = t.find(']');
        if (close != kNpos && close > 0) {
            // A bracketed count written after a blank joins the identifier.
            std::string_view joined = DropBlanks(std::string_view(t).substr(0, close + 1));
            r.append(joined);
        }
    }
    size_t colon = r.find(':');
    if (colon != kNpos && colon > 0) r.resize(colon);
    size_t ann = r.find("/*#");
    if (annotated && ann != kNpos && ann > 0) r.resize(ann);
    size_t open = r.find('[');
    if (open != kNpos) {
        size_t close = r.find(']', open + 1);
        if (close == kNpos) return false;
        count = ParseNumber(std::string_view(r).substr(open + 1, close - open - 1));
        r.resize(open);
    }
    identifier.assign(TrimBlanks(r));
    return true;
}

}  // namespace

uint32_t ParseNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSkippable(text[i])) ++i;
    uint32_t base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
        uint32_t digit;
        if (c >= '0' && c <= '9') {
            digit = uint32_t(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = uint32_t(c - 'a' + 10);
        } else {
            break;
        }
        value = value * base + digit;  // wraps in 32 bits
    }
    return value;
}

int SplitAtSeparator(std::string_view text, char c) { return SplitFrom(text, c, CommentPosIn(text)); }

int FindFieldIndex(const FieldList* list, std::string_view name) {
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i) {
        const NodeField& f = (*list)[i];
        if (!f.IsEmpty() && f.name == name) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------- comments

std::string StripLineComment(std::string_view line, CommentState& state) {
    bool inString = false;
    for (size_t i = 0; i < line.size(); ++i) {
        if (ToggleQuote(line, i)) {
            inString = !inString;
            continue;
        }
        if (inString || i + 1 >= line.size()) continue;
        char a = line[i], b = line[i + 1];
        if (!state.inBlockComment && a == '/' && b == '*') {
            state.inBlockComment = true;
            ++i;
        } else if (state.inBlockComment && a == '*' && b == '/') {
            state.inBlockComment = false;
            ++i;
        } else if (!state.inBlockComment && a == '/' && b == '/') {
            return std::string(line.substr(0, i));
        }
    }
    return std::string(line);
}

std::string StripBlockComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inString = false, inComment = false;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        // An annotation "/*#" is not a comment, and "@*/" (its end) never closes one.
        if (i + 2 < n && text[i] == '/' && text[i + 1] == '*' && text[i + 2] != '#' &&
            !inString && !inComment) {
            inComment = true;
            i += 2;
            continue;
        }
        if (i > 1 && i + 1 < n && text[i - 1] != '@' && text[i] == '*' && text[i + 1] == '/' &&
            !inString && inComment) {
            inComment = false;
            i += 2;
            continue;
        }
        if (ToggleQuote(text, i)) inString = !inString;
        if (!inComment) out.push_back(text[i]);
        ++i;
    }
    return out;
}

bool ReadTemplateText(const std::string& path, std::string& text, CommentState& state) {
    text.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string raw;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && raw.size() <= kMaxTemplateBytes)
        raw.append(chunk, got);
    // A header is a few kilobytes; anything past the limit (a device, a wrong
    // file) is refused instead of read without end.
    bool ok = !std::ferror(f) && raw.size() <= kMaxTemplateBytes;
    std::fclose(f);
    if (!ok) return false;

    std::string joined;
    joined.reserve(raw.size() + 1);
    size_t start = 0;
    while (start < raw.size()) {
        size_t end = raw.find('\n', start);
        size_t next = end == kNpos ? raw.size() : end + 1;
        if (end == kNpos) end = raw.size();
        // A CR LF line end counts as one line end, as a text-mode read gives it.
        if (end > start && raw[end - 1] == '\r') --end;
        joined += StripLineComment(std::string_view(raw).substr(start, end - start), state);
        joined += '\n';
        start = next;
    }
    text = joined.empty() ? joined : StripBlockComments(joined);
    return true;
}

// ---------------------------------------------------------------- parsing

std::optional<NodeField> NodeSchema::ParseFieldDeclaration(std::string_view d) const {
    Prompter* prompter = m_prompter;
    d = DropSkippable(d);
    if (d.empty()) return std::nullopt;

    // Annotated only when an "@*/" closes the "/*#" (a stray "@*/" before it
    // leaves nothing to take the items from).
    const size_t a = d.find("/*#");
    const size_t annEnd = a == kNpos ? kNpos : d.find("@*/", a + 3);
    const bool annotated = annEnd != kNpos;
    const size_t limit = annotated ? a : kNpos;

    const size_t colon = d.find(':');
    const bool isArray = !(colon != kNpos && colon < limit) && d.find('[') < limit;

    Annotation ann;
    if (annotated) ParseAnnotation(d.substr(a + 3, annEnd - a - 3), ann, prompter);

    uint32_t typeWidth = 0;
    for (const TypeWord& t : kTypeWords) {
        if (d.substr(0, t.word.size()) == t.word) {
            typeWidth = t.width;
            break;
        }
    }
    if (typeWidth == 0) return std::nullopt;

    std::string identifier;
    uint32_t count = 0;  // a missing count counts as 0
    if (!ParseIdentifier(d, annotated, identifier, count)) return std::nullopt;

    NodeField field;
    field.name = ann.name.empty() ? identifier : ann.name;
    // A name longer than 255 bytes cannot be stored in a compiled schema (its
    // length is one byte's worth there), so the declaration is refused rather
    // than silently cut.
    if (field.name.size() > kMaxFieldNameBytes) return std::nullopt;

    uint32_t width = typeWidth;
    if (colon != kNpos && !(annotated && a < colon)) width = ParseNumber(d.substr(colon + 1));
    if (width == 0) return std::nullopt;
    if (ann.pos > kMaxFieldPos) return std::nullopt;

    field.kind = ann.isString ? FieldKind::String : isArray ? FieldKind::Array : FieldKind::Number;
    uint64_t totalBits = isArray ? uint64_t(typeWidth) * count : width;
    if (totalBits > UINT32_MAX) return std::nullopt;
    field.width = width;
    field.totalBits = static_cast<uint32_t>(totalBits);
    field.masked = ann.masked;
    field.pos = ann.pos;
    return field;
}

int NodeSchema::CountTemplateFields(std::string_view marker, std::string_view text) {
    std::string_view body;
    if (!FindBody(marker, text, body)) return -1;
    int count = 0;
    for (size_t semi; (semi = body.find(';')) != kNpos;) {
        ++count;
        body = DropSkippable(body.substr(semi + 1));
    }
    int kind = KindOfMarker(marker);
    if (kind >= 0 && kind <= kProgNode) m_kinds[kind].declaredCount = count;
    return count;
}

FieldList BuildPositionTable(const FieldList& fields) {
    int32_t maxPos = 0;
    for (const NodeField& f : fields)
        if (f.pos <= kMaxFieldPos) maxPos = std::max(maxPos, f.pos);
    if (maxPos < 1) return {};
    FieldList table(size_t(maxPos) + 2);
    for (const NodeField& f : fields)
        if (f.pos >= 1 && f.pos <= maxPos) table[size_t(f.pos) - 1] = f;  // a later one wins
    return table;
}

FieldList NodeSchema::ParseNodeTemplate(std::string_view marker, std::string_view text) {
    int n = CountTemplateFields(marker, text);
    int kind = KindOfMarker(marker);
    if (n <= 0 || kind < 0) return {};
    NodeTemplate& t = m_kinds[kind];
    if (size_t(n) > kMaxFieldsPerKind) return {};

    // The new list replaces the old one at once; a declaration that fails
    // leaves the fields parsed before it in place.
    t.present = true;
    t.fields.clear();
    t.fields.reserve(size_t(n));
    t.columnCount = -1;

    std::string_view body;
    FindBody(marker, text, body);
    uint64_t p = 0;
    for (size_t semi; (semi = body.find(';')) != kNpos;) {
        std::optional<NodeField> field = ParseFieldDeclaration(body.substr(0, semi));
        body = DropSkippable(body.substr(semi + 1));
        // A record beyond 2^32 bits cannot be addressed by word index and bit offset.
        if (!field || p + field->totalBits > UINT32_MAX) return {};
        field->bitOffset = static_cast<uint32_t>(p % 32);
        field->wordIndex = static_cast<uint32_t>(p / 32);
        p += field->totalBits;
        t.fields.push_back(std::move(*field));
    }
    if (kind == kDefProgNode) return t.fields;
    t.positions = BuildPositionTable(t.fields);
    return t.positions;
}

bool NodeSchema::ParseTemplateText(std::string_view text) {
    // A failed parse leaves the schema as it was: the kinds are parsed into a
    // copy that replaces this one only when every required kind parsed, so the
    // editor never runs on a half-replaced layout.
    NodeSchema work(*this);
    for (int k = kTpNode; k <= kProgNode; ++k)
        if (work.CountTemplateFields(kKindMarkers[k], text) <= 0) return false;
    work.CountTemplateFields(kKindMarkers[kDefProgNode], text);
    for (int k = kTpNode; k <= kProgNode; ++k)
        if (work.ParseNodeTemplate(kKindMarkers[k], text).empty()) return false;
    NodeSchema beforeDef(work);
    if (work.ParseNodeTemplate(kKindMarkers[kDefProgNode], text).empty())
        work.m_kinds[kDefProgNode] = beforeDef.m_kinds[kDefProgNode];
    m_kinds = std::move(work.m_kinds);
    return true;
}

// ---------------------------------------------------------------- queries

const FieldList* NodeSchema::GetFieldList(int kind, bool declarationOrder) const {
    if (kind < 0 || kind >= kNodeKindCount || !m_kinds[kind].present) return nullptr;
    const NodeTemplate& t = m_kinds[kind];
    if (kind == kDefProgNode || declarationOrder) return &t.fields;
    return t.positions.empty() ? nullptr : &t.positions;
}

void NodeSchema::ClearNodeKind(int kind) {
    if (kind < 0 || kind >= kNodeKindCount) return;
    m_kinds[kind] = NodeTemplate{};
}

bool NodeSchema::HasKind(int kind) const {
    return kind >= 0 && kind < kNodeKindCount && m_kinds[kind].present;
}

int NodeSchema::ColumnCount(int kind) const {
    if (kind < 0 || kind >= kNodeKindCount) return 0;
    const NodeTemplate& t = m_kinds[kind];
    if (t.columnCount >= 0) return t.columnCount;
    int count = 0;
    if (kind == kDefProgNode) {
        count = static_cast<int>(t.fields.size());
    } else {
        while (size_t(count) < t.positions.size() && !t.positions[size_t(count)].IsEmpty()) ++count;
    }
    t.columnCount = count;
    return count;
}

uint32_t NodeSchema::RecordSize(int kind) const {
    if (!HasKind(kind)) return 0;
    uint64_t bits = 0;
    for (const NodeField& f : m_kinds[kind].fields) bits += f.totalBits;
    if (bits % 8 != 0 || bits / 8 > UINT32_MAX) return 0;
    return static_cast<uint32_t>(bits / 8);
}

// ---------------------------------------------------------------- compiled file

namespace detail {

// Byte source of a compiled schema: a FILE* read piece by piece (a script file
// of any size is walked without holding it whole) or a memory range.
class SchemaSource {
public:
    explicit SchemaSource(FILE* f) : m_file(f) {}
    SchemaSource(const uint8_t* data, size_t size) : m_mem(data, size) {}

    // Exactly n bytes, or false.
    bool Read(void* out, size_t n) {
        if (m_file) return std::fread(out, 1, n, m_file) == n;
        return m_mem.bytes(out, n);
    }
    bool AtEnd() {
        if (!m_file) return m_mem.atEnd();
        int c = std::fgetc(m_file);
        if (c == EOF) return true;
        std::ungetc(c, m_file);
        return false;
    }

private:
    FILE* m_file = nullptr;
    ByteReader m_mem;
};

}  // namespace detail

namespace {

using detail::SchemaSource;

constexpr size_t kFieldValuesBytes = 7 * 4;

bool ReadU16(SchemaSource& src, uint16_t& v) {
    uint8_t b[2];
    if (!src.Read(b, 2)) return false;
    ByteReader r(b, 2);
    return r.u16le(v);
}

// One field record; false on a short read or a value no writer produces
// (a name over 255 bytes, an unknown kind, a bit offset past the word, width
// 0, or a pos beyond what a position table may hold).
bool ReadFieldRecord(SchemaSource& src, NodeField& f) {
    uint16_t nameLength = 0;
    if (!ReadU16(src, nameLength) || nameLength > kMaxFieldNameBytes) return false;
    uint8_t buf[kMaxFieldNameBytes + kFieldValuesBytes];
    if (!src.Read(buf, nameLength + kFieldValuesBytes)) return false;
    ByteReader r(buf, nameLength + kFieldValuesBytes);
    uint32_t kind = 0, masked = 0, pos = 0, width = 0, totalBits = 0, bitOffset = 0, word = 0;
    if (!r.text(f.name, nameLength) || !r.u32le(kind) || !r.u32le(masked) || !r.u32le(pos) ||
        !r.u32le(width) || !r.u32le(totalBits) || !r.u32le(bitOffset) || !r.u32le(word))
        return false;
    const int32_t signedPos = static_cast<int32_t>(pos);
    if (kind > uint32_t(FieldKind::Array) || bitOffset > 31 || width == 0 ||
        signedPos > kMaxFieldPos)
        return false;
    f.kind = static_cast<FieldKind>(kind);
    f.masked = masked;
    f.pos = signedPos;
    f.width = width;
    f.totalBits = totalBits;
    f.bitOffset = bitOffset;
    f.wordIndex = word;
    return true;
}

bool ReadSection(SchemaSource& src, std::string& marker, FieldList& fields) {
    uint16_t markerLength = 0;
    if (!ReadU16(src, markerLength) || markerLength < 1 || markerLength > kMaxMarkerLength)
        return false;
    marker.resize(markerLength);
    if (!src.Read(marker.data(), markerLength)) return false;
    uint16_t count = 0;
    if (!ReadU16(src, count)) return false;
    fields.clear();
    for (uint16_t i = 0; i < count; ++i) {
        NodeField f;
        if (!ReadFieldRecord(src, f)) return false;
        fields.push_back(std::move(f));
    }
    return true;
}

void WriteSection(ByteWriter& w, const char* marker, const FieldList& fields) {
    w.u16le(static_cast<uint32_t>(std::strlen(marker)));
    w.text(marker);
    w.u16le(static_cast<uint32_t>(fields.size()));
    for (const NodeField& f : fields) {
        w.u16le(static_cast<uint32_t>(f.name.size()));
        w.text(f.name);
        w.u32le(static_cast<uint32_t>(f.kind));
        w.u32le(f.masked);
        w.u32le(static_cast<uint32_t>(f.pos));
        w.u32le(f.width);
        w.u32le(f.totalBits);
        w.u32le(f.bitOffset);
        w.u32le(f.wordIndex);
    }
}

}  // namespace

bool NodeSchema::LoadFrom(SchemaSource& src) {
    std::string marker;
    FieldList fields;
    while (!src.AtEnd()) {
        if (!ReadSection(src, marker, fields)) return false;
        int kind = KindOfMarker(marker);
        if (kind < 0) continue;
        NodeTemplate& t = m_kinds[kind];
        t.present = true;
        t.fields = std::move(fields);
        t.columnCount = -1;
        if (kind != kDefProgNode) {
            t.declaredCount = static_cast<int>(t.fields.size());
            t.positions = BuildPositionTable(t.fields);
        }
        fields = FieldList{};
    }
    return true;
}

bool NodeSchema::LoadSchema(FILE* file) {
    if (!file) return false;
    SchemaSource src(file);
    return LoadFrom(src);
}

bool NodeSchema::LoadSchemaBytes(const uint8_t* data, size_t size) {
    SchemaSource src(data, data ? size : 0);
    return LoadFrom(src);
}

bool NodeSchema::SaveSchemaBytes(std::vector<uint8_t>& out) const {
    out.clear();
    for (int k = kTpNode; k <= kProgNode; ++k)
        if (!m_kinds[k].present) return false;
    for (const NodeTemplate& t : m_kinds) {
        if (t.fields.size() > kMaxFieldsPerKind) return false;
        for (const NodeField& f : t.fields)
            if (f.name.size() > kMaxFieldNameBytes) return false;
    }
    ByteWriter w;
    // The count written is the number of records that follow, which is the
    // declared count of every kind that parsed or loaded whole.
    for (int k = 0; k < kNodeKindCount; ++k)
        if (k <= kProgNode || m_kinds[k].present) WriteSection(w, kKindMarkers[k], m_kinds[k].fields);
    out = std::move(w.buffer());
    return true;
}

bool NodeSchema::SaveSchema(FILE* file) const {
    std::vector<uint8_t> bytes;
    if (!file || !SaveSchemaBytes(bytes)) return false;
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace cf
