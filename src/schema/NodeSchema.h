#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cf {

class Prompter;
namespace detail {
class SchemaSource;
}

// Record kinds, numbered by their template index.
enum NodeKind : int { kTpNode = 0, kSatNode = 1, kProgNode = 2, kDefProgNode = 3 };
constexpr int kNodeKindCount = 4;

enum class FieldKind : uint32_t { Number = 0, String = 1, Array = 2 };

// One declared field of a record layout.
struct NodeField {
    std::string name;  // at most 255 bytes; found by exact, case-sensitive comparison
    FieldKind kind = FieldKind::Number;
    uint32_t masked = 0;
    int32_t pos = -1;  // 1-based list-column position, -1 when none
    uint32_t width = 0;      // bits of one element; never 0 for a real field
    uint32_t totalBits = 0;  // bits the field occupies
    uint32_t bitOffset = 0;  // 0..31 within the first word
    uint32_t wordIndex = 0;  // 32-bit word in which the field starts

    // Position-table entries that no field fills are empty (width 0).
    bool IsEmpty() const { return width == 0; }
    bool operator==(const NodeField&) const = default;
};

// Fields in declaration order, or a position table (entry pos-1 holds the field
// with that pos; unfilled entries are empty fields).
using FieldList = std::vector<NodeField>;

// The markers that name each kind in a template.
extern const std::array<const char*, kNodeKindCount> kKindMarkers;

// Longest name a field may have, in bytes. Longer names reject the declaration.
constexpr size_t kMaxFieldNameBytes = 255;

// The layout of one kind.
struct NodeTemplate {
    bool present = false;    // false until parsed or loaded
    FieldList fields;        // declaration order
    FieldList positions;     // kinds 0 to 2: maxPos+2 entries; empty for kind 3
    int declaredCount = 0;   // kinds 0 to 2: declarations counted in the body
    mutable int columnCount = -1;  // cached by ColumnCount, -1 until computed
};

// The four record layouts, parsed from a template or loaded from a compiled
// schema file ("script.ini").
class NodeSchema {
public:
    // Messages raised while parsing an annotation ("%s error") go to the prompter,
    // when one is set.
    void SetPrompter(Prompter* prompter) { m_prompter = prompter; }

    // Fills kinds 0 to 3 from comment-free template text. False on a missing
    // body, a rejected declaration or a kind 0-2 without a positioned field; a
    // failed parse leaves the schema exactly as it was. Kind 3 is optional and
    // keeps its previous layout when the text has no usable body for it.
    bool ParseTemplateText(std::string_view text);

    // Counts the declarations of the body after marker; -1 when it cannot be found.
    int CountTemplateFields(std::string_view marker, std::string_view text);

    // Parses one kind's body. Kinds 0 to 2: returns the new position table; kind 3:
    // the new field list. Empty on failure. The kind's list is replaced as soon
    // as its body is found; a failing declaration leaves the fields before it.
    FieldList ParseNodeTemplate(std::string_view marker, std::string_view text);

    // One declaration (the text before its ";") -> a field with bitOffset and
    // wordIndex still 0, or none when it is rejected (no known type word, no
    // blank before the identifier, "[" without "]", width 0, a name over 255
    // bytes, a pos over 65535). Unsigned two-word types ("unsigned int") are
    // rejected too: a declaration must begin with a type word.
    std::optional<NodeField> ParseFieldDeclaration(std::string_view declaration) const;

    // Kinds 0 to 2: the field list (declarationOrder) or the position table.
    // Kind 3: always the field list. Null for other kinds or when absent.
    const FieldList* GetFieldList(int kind, bool declarationOrder) const;

    void ClearNodeKind(int kind);
    bool HasKind(int kind) const;
    const NodeTemplate& Template(int kind) const { return m_kinds[kind]; }

    // Filled entries at the start of the position table (kinds 0-2), or the
    // number of fields (kind 3). Cached until ClearNodeKind.
    int ColumnCount(int kind) const;

    // Sum of totalBits / 8; 0 when absent or not a multiple of 8.
    uint32_t RecordSize(int kind) const;

    // Reads / writes a compiled schema file. LoadSchema stops at the first
    // faulty section, keeping the sections installed before it.
    bool LoadSchema(FILE* file);
    bool SaveSchema(FILE* file) const;
    // The same on memory, for tests and fuzzing.
    bool LoadSchemaBytes(const uint8_t* data, size_t size);
    bool SaveSchemaBytes(std::vector<uint8_t>& out) const;

private:
    bool LoadFrom(detail::SchemaSource& src);

    std::array<NodeTemplate, kNodeKindCount> m_kinds;
    Prompter* m_prompter = nullptr;
};

// Decimal, or hexadecimal after "0x"/"0X"; letters count as digits in base 10
// too ("1f" gives 25); no sign; 32-bit wrapping.
uint32_t ParseNumber(std::string_view text);

// The position table of a field list: maxPos+2 entries, entry pos-1 holding
// the (last) field with that pos; empty when no field has a pos of 1 or more.
FieldList BuildPositionTable(const FieldList& fields);

// Index of the first field named exactly name, or -1. Empty position-table
// entries never match.
int FindFieldIndex(const FieldList* list, std::string_view name);

// The comment handling of template text.
// Line comments: the block-comment state carries from line to line (and from
// one template file to the next, through the state object).
struct CommentState {
    bool inBlockComment = false;
};
std::string StripLineComment(std::string_view line, CommentState& state);
std::string StripBlockComments(std::string_view text);

// Reads a template file as text and removes its comments (annotation comments stay).
// False when the file cannot be read or is larger than 64 MiB.
bool ReadTemplateText(const std::string& path, std::string& text, CommentState& state);

// Separator search of annotation lists: index of the first unquoted c at brace
// depth 0 before any "//", or -1.
int SplitAtSeparator(std::string_view text, char c);

}  // namespace cf
