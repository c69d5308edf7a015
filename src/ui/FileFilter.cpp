/*
 * Parses filter text into pieces and derives the file dialog's start values from them, without any
 * widget. SplitFilterText walks the text with NextPiece, which leaves pos on the next "|" or just
 * past a closing quote, and MakePiece takes the first parenthesised pattern of each piece. The
 * later functions work on that piece list or on a single entry or name.
 */
#include "FileFilter.h"

namespace {

// One piece starting at pos; pos moves past it. Quoted pieces run to the
// matching quote, others to the next "|".
std::string NextPiece(std::string_view text, size_t& pos) {
    const char first = text[pos];
    // Text "'a|b'|c" at pos 0: close is 4, the piece is "a|b" and pos becomes 5, on the bar. An
    // unmatched quote runs to the end.
    if (first == '"' || first == '\'') {
        const size_t close = text.find(first, pos + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        std::string piece(text.substr(pos + 1, end - pos - 1));
        pos = close == std::string_view::npos ? text.size() : close + 1;
        return piece;
    }
    const size_t bar = text.find('|', pos);
    const size_t end = bar == std::string_view::npos ? text.size() : bar;
    std::string piece(text.substr(pos, end - pos));
    // pos stops on the bar itself; SplitFilterText steps over it, one bar per turn, so runs of
    // bars make no empty pieces.
    pos = end;
    return piece;
}

FilterPiece MakePiece(std::string description) {
    FilterPiece piece;
    const size_t open = description.find('(');
    if (open != std::string::npos) {
        const size_t close = description.find(')', open + 1);
        if (close != std::string::npos)
            piece.pattern = description.substr(open + 1, close - open - 1);
    }
    // Drops the pattern's first character: "*.udf" gives ".udf".
    if (!piece.pattern.empty()) piece.extension = piece.pattern.substr(1);
    piece.description = std::move(description);
    return piece;
}

// The extension of a file name: from its last "." within the final component.
std::string_view NameExtension(std::string_view name) {
    const size_t slash = name.find_last_of('/');
    const size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = name.find_last_of('.');
    // A dot in a folder does not count: "dir.x/file" gives an empty extension, "a/b.udf" gives
    // ".udf".
    if (dot == std::string_view::npos || dot < start) return {};
    return name.substr(dot);
}

}  // namespace

std::vector<FilterPiece> SplitFilterText(std::string_view text) {
    std::vector<FilterPiece> pieces;
    size_t pos = 0;
    // Text beyond kMaxFilterPieces pieces is ignored.
    while (pos < text.size() && pieces.size() < kMaxFilterPieces) {
        if (text[pos] == '|') {
            ++pos;
            continue;
        }
        pieces.push_back(MakePiece(NextPiece(text, pos)));
    }
    return pieces;
}

std::vector<FilterPiece> WithAllSupportedFirst(std::vector<FilterPiece> pieces) {
    std::string patterns;
    int count = 0;
    for (const FilterPiece& piece : pieces) {
        if (piece.pattern.empty()) continue;
        if (count++ > 0) patterns += ' ';
        patterns += piece.pattern;
    }
    // With "*.udf" and "*.ddf", the new first piece is "All supported files(*.udf *.ddf)" with
    // pattern "*.udf *.ddf" and an empty extension.
    if (count < 2) return pieces;
    FilterPiece all;
    all.description = std::string(kAllSupportedFiles) + "(" + patterns + ")";
    all.pattern = patterns;
    pieces.insert(pieces.begin(), std::move(all));
    return pieces;
}

std::string InitialFileName(const std::vector<FilterPiece>& pieces, std::string_view initialName) {
    if (!initialName.empty()) return std::string(initialName);
    // With the all-supported piece first, whose extension is empty, this gives just "*".
    return "*" + (pieces.empty() ? std::string() : pieces.front().extension);
}

int InitialFilterIndex(const std::vector<FilterPiece>& pieces, std::string_view initialName) {
    if (initialName.empty()) return 1;
    const std::string_view extension = NameExtension(initialName);
    if (extension.empty()) return 1;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].extension == extension) return static_cast<int>(i) + 1;
    }
    // The index is 1-based, so 1 selects the first piece.
    return 1;
}

std::string ExtensionOfFilterEntry(std::string_view entry) {
    const size_t star = entry.find('*');
    if (star == std::string_view::npos) return {};
    const size_t close = entry.find(')', star + 1);
    if (close == std::string_view::npos) return {};
    return std::string(entry.substr(star + 1, close - star - 1));
}

std::string RewriteFileNameExtension(std::string_view name, std::string_view extension) {
    if (name.empty()) return "*" + std::string(extension);
    const std::string_view current = NameExtension(name);
    // "list.udf" with ".csv" gives "list.csv"; "list" gives "list.csv" as well.
    std::string result(name.substr(0, name.size() - current.size()));
    result += extension;
    return result;
}
