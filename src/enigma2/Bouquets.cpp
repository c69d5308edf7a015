/*
 * Reads Enigma2 bouquet files line by line with LineReader. An index file yields the userbouquet
 * file names, and a userbouquet yields its name and the DVB service keys it lists. Both readers
 * reset their output before starting and again on failure, so a caller gets the whole result or
 * nothing. IsPlainFileName checks a name before it is used as a file inside the settings folder.
 */
#include "Bouquets.h"

#include <optional>

namespace cf::e2 {

namespace {

constexpr std::string_view kServiceTag = "#SERVICE";
constexpr std::string_view kNameTag = "#NAME";
constexpr std::string_view kFromBouquet = "FROM BOUQUET \"";
// type:flags:service type:sid:tsid:onid:namespace:parent sid:parent tsid:unused
constexpr size_t kRefFields = 10;
// A DVB service reference; stream entries (4097, 5001, ...) carry URLs instead.
constexpr uint32_t kDvbRefType = 1;
// Flags of entries that are no service: directory, must-descend, marker,
// numbered marker.
constexpr uint32_t kNoServiceFlags = 0x1 | 0x2 | 0x40 | 0x100;

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// The reference of a "#SERVICE" line ("#SERVICE 1:0:..." or "#SERVICE: 1:0:...").
std::string_view ServiceText(std::string_view line) {
    // Callers have already checked that the line starts with kServiceTag.
    line.remove_prefix(kServiceTag.size());
    if (!line.empty() && line.front() == ':') line.remove_prefix(1);
    return Trim(line);
}

}  // namespace

bool ReadBouquetIndex(std::string_view text, const std::string& fileName,
                      std::vector<std::string>& names, ReadError& error) {
    names.clear();
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        // Only "#SERVICE" lines, and of those only the ones carrying FROM BOUQUET, give a name.
        if (!StartsWith(line, kServiceTag)) continue;
        const size_t from = line.find(kFromBouquet);
        if (from == std::string_view::npos) continue;
        // The name runs from just after the opening quote to the next quote: ... FROM BOUQUET
        // "userbouquet.fav.tv" ORDER BY bouquet gives userbouquet.fav.tv.
        const std::string_view rest = line.substr(from + kFromBouquet.size());
        const size_t quote = rest.find('"');
        if (quote == std::string_view::npos) {
            error = {fileName, lines.Number(), "a bouquet name has no closing quote"};
            names.clear();
            return false;
        }
        // Names are stored unchecked; IsPlainFileName is a separate step.
        names.emplace_back(rest.substr(0, quote));
    }
    return true;
}

bool ReadBouquet(std::string_view text, const std::string& fileName, Bouquet& out,
                 ReadError& error) {
    out = Bouquet{};
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        if (StartsWith(line, kNameTag)) {
            // Only the first "#NAME" line counts.
            if (out.name.empty()) out.name = Trim(line.substr(kNameTag.size()));
            continue;
        }
        if (!StartsWith(line, kServiceTag)) continue;
        const std::vector<std::string_view> f = Split(ServiceText(line), ':');
        // The field count is checked before the type, so a short marker or stream line fails the
        // whole file too.
        if (f.size() < kRefFields) {
            error = {fileName, lines.Number(), "a service entry has too few fields"};
            out = Bouquet{};
            return false;
        }
        const std::optional<uint32_t> type = ParseHex(f[0]), flags = ParseHex(f[1]);
        // Non-DVB types, entries with any no-service flag, and entries whose type or flags are not
        // hexadecimal are skipped without an error.
        if (!type || !flags || *type != kDvbRefType || (*flags & kNoServiceFlags) != 0) continue;
        // In the reference, the service id is field 3, the TS id 4, the network id 5 and the
        // namespace 6.
        const auto sid = ParseHex(f[3]), ts = ParseHex(f[4]), on = ParseHex(f[5]),
                   ns = ParseHex(f[6]);
        if (!sid || !ts || !on || !ns) {
            error = {fileName, lines.Number(), "a service entry's ids are not hexadecimal"};
            out = Bouquet{};
            return false;
        }
        out.services.push_back({*sid, *ts, *on, *ns});
    }
    return true;
}

bool IsPlainFileName(std::string_view name) {
    // ".." anywhere is rejected, so "a..b" fails as well.
    if (name.empty() || name.find("..") != std::string_view::npos) return false;
    for (const char c : name)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    return true;
}

}  // namespace cf::e2
