#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace cf {

class Profile;

// The program list's column widths as the user left them, kept in the profile
// per kind of tree node (all services, satellite, TP, favourite root, group),
// each column by its heading so that a changed template keeps what still fits.
inline constexpr const char* kColumnWidthSection = "Program List Columns";
using ColumnWidths = std::map<std::string, int>;

// "Kind4" for TP nodes.
std::string ColumnWidthEntry(uint32_t navKind);
// Empty when nothing is kept for the kind.
ColumnWidths LoadColumnWidths(const Profile& profile, uint32_t navKind);
void StoreColumnWidths(Profile& profile, uint32_t navKind, const ColumnWidths& widths);

// "heading=width" pairs separated by ";"; entries that do not read as a
// positive width are dropped.
std::string FormatColumnWidths(const ColumnWidths& widths);
ColumnWidths ParseColumnWidths(std::string_view text);

// The width a column gets when it is fitted to its content: the widest of
// the content and the heading, at most kMaxFittedColumnWidth.
constexpr int kMaxFittedColumnWidth = 360;
int FittedColumnWidth(int contentWidth, int headingWidth);

}  // namespace cf
