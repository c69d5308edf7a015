/*
 * Keeps each program list column width in the profile as a single text entry per node kind, built
 * of "heading=width" pairs joined by ';'. Load parses that text and Store formats it, so
 * ParseColumnWidths must accept everything FormatColumnWidths writes.
 */
#include "ListColumnWidths.h"

#include <algorithm>
#include <charconv>

#include "Profile.h"

namespace cf {

std::string ColumnWidthEntry(uint32_t navKind) { return "Kind" + std::to_string(navKind); }

ColumnWidths LoadColumnWidths(const Profile& profile, uint32_t navKind) {
    return ParseColumnWidths(profile.get(kColumnWidthSection, ColumnWidthEntry(navKind)));
}

void StoreColumnWidths(Profile& profile, uint32_t navKind, const ColumnWidths& widths) {
    profile.set(kColumnWidthSection, ColumnWidthEntry(navKind), FormatColumnWidths(widths));
}

std::string FormatColumnWidths(const ColumnWidths& widths) {
    std::string text;
    for (const auto& [heading, width] : widths) {
        // Such pairs are skipped because a ';' or '=' in a heading, or a width of zero or less,
        // would not read back through ParseColumnWidths.
        if (width <= 0 || heading.find_first_of(";=") != std::string::npos) continue;
        if (!text.empty()) text += ';';
        text += heading + '=' + std::to_string(width);
    }
    return text;
}

ColumnWidths ParseColumnWidths(std::string_view text) {
    ColumnWidths widths;
    size_t start = 0;
    while (start < text.size()) {
        // For the last pair find returns npos; min turns that into the text's end, so start then
        // passes the size and the loop stops.
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string_view pair = text.substr(start, end - start);
        start = end + 1;
        const size_t eq = pair.rfind('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        int width = 0;
        const std::string_view number = pair.substr(eq + 1);
        const auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), width);
        // A pair such as "Name=12x" is dropped because from_chars stops before the end of the
        // number.
        if (ec != std::errc() || ptr != number.data() + number.size() || width <= 0) continue;
        widths[std::string(pair.substr(0, eq))] = width;
    }
    return widths;
}

int FittedColumnWidth(int contentWidth, int headingWidth) {
    return std::min(std::max(contentWidth, headingWidth), kMaxFittedColumnWidth);
}

}  // namespace cf
