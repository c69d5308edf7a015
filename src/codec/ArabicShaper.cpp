#include <cstdio>
#include <optional>

#include "NameCodec.h"
#include "ShapingTable.h"
#include "TextRuns.h"

namespace cf {
namespace {

// How the shaper sees one character.
struct Letter {
    char16_t c;
    bool known;
    char16_t isolated;
    uint8_t forms;
    uint8_t role;
};

Letter ClassifyLetter(char16_t c) {
    if (const ShapingRow* row = FindShapingRow(c)) {
        return {c, true, row->isolated, row->forms, row->ligatureRole};
    }
    // A ligature already in the text (a decoded name keeps it whole) joins the
    // letter before it as its alef would, so the name shapes back to the units
    // it was read from.
    if (IsLamAlef(c)) {
        auto isolated = static_cast<char16_t>(kFirstLamAlef + ((c - kFirstLamAlef) & ~1));
        return {c, true, isolated, 1, kNoLigature};
    }
    return {c, false, c, 0, kNoLigature};
}

bool IsDiacritic(char16_t c) { return c >= 0x064B && c <= 0x0652; }

bool IsJoinerControl(char16_t c) { return c == 0x200C || c == 0x200D; }

// Appends the forms of one run and turns a lam written right after an alef
// into their ligature. Each run starts with no ligature state of its own.
class RunShaper {
public:
    explicit RunShaper(std::u16string& out) : m_out(out) {}
    void Emit(const Letter& letter, int offset);

private:
    void EmitLigature(int offset);

    std::u16string& m_out;
    uint8_t m_lastRole = kNoLigature;
};

void RunShaper::Emit(const Letter& letter, int offset) {
    if (!letter.known) {
        m_out.push_back(letter.c);
        m_lastRole = kNoLigature;
        return;
    }
    if (letter.role == kLigatureLam && m_lastRole == kLigatureAlef && !m_out.empty()) {
        EmitLigature(offset);
    } else if (!IsJoinerControl(letter.c)) {
        m_out.push_back(static_cast<char16_t>(letter.isolated + offset));
    }
    m_lastRole = letter.role;
}

void RunShaper::EmitLigature(int offset) {
    char16_t alefForm = m_out.back();
    m_out.pop_back();
    char16_t ligature = LamAlefLigature(alefForm, WriteCodecDiagnostic);
    if (ligature != u' ') ligature = static_cast<char16_t>(ligature + (offset & 1));
    m_out.push_back(ligature);
}

// Walks the run from its logical end, so the run comes out reversed: the
// visual order the receiver draws from left to right.
void ShapeRun(std::u16string_view run, std::u16string& out) {
    RunShaper shaper(out);
    std::optional<Letter> pending;
    int pendingOffset = kIsolated;
    for (size_t i = run.size(); i-- > 0;) {
        if (IsDiacritic(run[i])) continue;
        Letter letter = ClassifyLetter(run[i]);
        int offset = kIsolated;
        if (pending && (pending->forms & 1) && (letter.forms & 2)) {
            pendingOffset += kFinal;  // a letter that was initial becomes medial
            offset = kInitial;
        }
        if (pending) shaper.Emit(*pending, pendingOffset);
        pending = letter;
        pendingOffset = offset;
    }
    if (pending) shaper.Emit(*pending, pendingOffset);
}

void AppendReversed(std::u16string_view run, std::u16string& out) {
    out.append(run.rbegin(), run.rend());
}

}  // namespace

void ShapeArabic(std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (const TextRun& run : SplitRuns(text)) {
        std::u16string_view part(text.data() + run.start, run.end - run.start);
        if (run.cls == CharClass::Other) {
            out.append(part);
        } else {
            ShapeRun(part, out);
        }
    }
    text = std::move(out);
}

void UnshapeArabic(std::u16string& text) {
    for (char16_t& u : text) u = BaseCharacter(u);
    std::u16string out;
    out.reserve(text.size());
    for (const TextRun& run : SplitRuns(text)) {
        std::u16string_view part(text.data() + run.start, run.end - run.start);
        if (run.cls == CharClass::Other) {
            out.append(part);
        } else {
            AppendReversed(part, out);
        }
    }
    text = std::move(out);
}

char16_t LamAlefLigature(char16_t alefForm, const CodecDiagnostic& diagnostic) {
    switch (alefForm) {
        case 0xFE82:
            return 0xFEF5;
        case 0xFE84:
            return 0xFEF7;
        case 0xFE88:
            return 0xFEF9;
        case 0xFE8E:
            return 0xFEFB;
        default:
            break;
    }
    if (diagnostic) {
        char line[32];
        std::snprintf(line, sizeof line, "Error Ligature: %04X\n", unsigned{alefForm});
        diagnostic(line);
    }
    return u' ';
}

void WriteCodecDiagnostic(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace cf
