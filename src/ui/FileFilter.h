#pragma once

#include <string>
#include <string_view>
#include <vector>

// The filter handling of the editor's file dialog, free of any widget so that
// it can be checked on its own. A filter text is a list of pieces separated by
// "|", each a description ending in its pattern in parentheses:
// "User DataBase File(*.udf)|Default DataBase File(*.ddf)".

struct FilterPiece {
    std::string description;  // the whole piece, parentheses included
    std::string pattern;      // between "(" and the following ")": "*.udf"; may be empty
    std::string extension;    // the pattern without its first character: ".udf"
};

constexpr size_t kMaxFilterPieces = 20;

// The kinds the editor opens, as File > Open offers them; every command that
// reads a list offers the same.
inline constexpr const char* kOpenFilter =
    "User DataBase File(*.udf)|Default DataBase File(*.ddf)|Open Bin File(*.abs)|"
    "Default Database pure data(*.ddd)|SatCodex File(*.sdx)|Format Text File(*.txt)|"
    "Enigma2 settings (lamedb lamedb5)|Enigma2 satellites(*.xml)";
// The spreadsheet form of the program list.
inline constexpr const char* kCsvFilter = "CSV File(*.csv)";

// Splits at "|" into at most 20 pieces. Runs of "|" count as one separator; a
// piece starting with a double or single quote runs to the matching quote (the
// quotes are dropped).
std::vector<FilterPiece> SplitFilterText(std::string_view text);

// An open dialog lists every kind it offers under one first entry: pieces
// with "All supported files(*.udf *.ddf ...)" in front (its extension is
// empty), or pieces unchanged when they hold fewer than two patterns.
inline constexpr const char* kAllSupportedFiles = "All supported files";
std::vector<FilterPiece> WithAllSupportedFirst(std::vector<FilterPiece> pieces);

// The name the dialog starts with: initialName, or "*" + the first extension.
std::string InitialFileName(const std::vector<FilterPiece>& pieces, std::string_view initialName);

// 1-based index of the piece whose extension equals, exactly, the extension of
// initialName (from its last "."); 1 when none does or no name is given.
int InitialFilterIndex(const std::vector<FilterPiece>& pieces, std::string_view initialName);

// The extension of a file-type entry: the text between its "*" and ")"
// ("Default Database(*.ddf)" gives ".ddf"); empty when it has none.
std::string ExtensionOfFilterEntry(std::string_view entry);

// The file-name field after the user picked another type: the part from the
// last "." of the name's final component is replaced by extension; a name
// without one gets it appended; an empty name becomes "*" + extension.
std::string RewriteFileNameExtension(std::string_view name, std::string_view extension);
