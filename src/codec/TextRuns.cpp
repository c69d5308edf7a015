#include "TextRuns.h"

#include "ShapingTable.h"

namespace cf {
namespace {

std::vector<TextRun> RawRuns(std::u16string_view text) {
    std::vector<TextRun> runs;
    for (size_t i = 0; i < text.size(); ++i) {
        CharClass cls = ClassOf(text[i]);
        if (runs.empty() || runs.back().cls != cls) {
            runs.push_back({i, i + 1, cls});
        } else {
            runs.back().end = i + 1;
        }
    }
    return runs;
}

// A maximal neutral run lies between two non-neutral runs (or a text end), so
// merging it into every neighbouring right-to-left run first, then into the
// remaining other-class neighbours, settles it from its neighbours alone.
CharClass ResolvedClass(const std::vector<TextRun>& runs, size_t i) {
    bool rtl = false;
    bool other = false;
    for (size_t j : {i - 1, i + 1}) {
        if (j >= runs.size()) continue;  // i - 1 wraps around for the first run
        rtl = rtl || runs[j].cls == CharClass::RightToLeft;
        other = other || runs[j].cls == CharClass::Other;
    }
    if (rtl) return CharClass::RightToLeft;
    return other ? CharClass::Other : CharClass::Neutral;
}

}  // namespace

CharClass ClassOf(char16_t c) {
    if (c == u'\t' || c == u' ') return CharClass::Neutral;
    // Lam-alef ligatures stay unsplit in the editor's text; counting them as
    // right-to-left keeps a word that holds one in a single run, so that it
    // reads back in its own order and shapes back to the same stored units.
    if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || c == 0x200C ||
        c == 0x200D || IsLamAlef(c)) {
        return CharClass::RightToLeft;
    }
    return CharClass::Other;
}

size_t FirstLineLength(std::u16string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n') return i;
    }
    return text.size();
}

std::vector<TextRun> SplitRuns(std::u16string_view text) {
    std::vector<TextRun> raw = RawRuns(text.substr(0, FirstLineLength(text)));
    std::vector<TextRun> runs;
    for (size_t i = 0; i < raw.size(); ++i) {
        TextRun run = raw[i];
        if (run.cls == CharClass::Neutral) run.cls = ResolvedClass(raw, i);
        if (!runs.empty() && runs.back().cls == run.cls) {
            runs.back().end = run.end;
        } else {
            runs.push_back(run);
        }
    }
    return runs;
}

}  // namespace cf
