#include "ShapingTable.h"

#include <array>

namespace cf {
namespace {

// One row per letter. The tatweel's joined forms are U+0641..U+0643, so those
// stored units read back as tatweel; the receiver draws them as they are.
constexpr std::array<ShapingRow, 44> kRows = {{
    {0x0621, 0xFE80, 0, 0}, {0x0622, 0xFE81, 1, 1}, {0x0623, 0xFE83, 1, 1}, {0x0624, 0xFE85, 1, 0},
    {0x0625, 0xFE87, 1, 1}, {0x0626, 0xFE89, 3, 0}, {0x0627, 0xFE8D, 1, 1}, {0x0628, 0xFE8F, 3, 0},
    {0x0629, 0xFE93, 1, 0}, {0x062A, 0xFE95, 3, 0}, {0x062B, 0xFE99, 3, 0}, {0x062C, 0xFE9D, 3, 0},
    {0x062D, 0xFEA1, 3, 0}, {0x062E, 0xFEA5, 3, 0}, {0x062F, 0xFEA9, 1, 0}, {0x0630, 0xFEAB, 1, 0},
    {0x0631, 0xFEAD, 1, 0}, {0x0632, 0xFEAF, 1, 0}, {0x0633, 0xFEB1, 3, 0}, {0x0634, 0xFEB5, 3, 0},
    {0x0635, 0xFEB9, 3, 0}, {0x0636, 0xFEBD, 3, 0}, {0x0637, 0xFEC1, 3, 0}, {0x0638, 0xFEC5, 3, 0},
    {0x0639, 0xFEC9, 3, 0}, {0x063A, 0xFECD, 3, 0}, {0x0640, 0x0640, 3, 0}, {0x0641, 0xFED1, 3, 0},
    {0x0642, 0xFED5, 3, 0}, {0x0643, 0xFED9, 3, 0}, {0x0644, 0xFEDD, 3, 2}, {0x0645, 0xFEE1, 3, 0},
    {0x0646, 0xFEE5, 3, 0}, {0x0647, 0xFEE9, 3, 0}, {0x0648, 0xFEED, 1, 0}, {0x0649, 0xFEEF, 3, 0},
    {0x064A, 0xFEF1, 3, 0}, {0x067E, 0xFB56, 3, 0}, {0x0686, 0xFB7A, 3, 0}, {0x06A9, 0xFB8E, 3, 0},
    {0x06AF, 0xFB92, 3, 0}, {0x06CC, 0xFBFC, 3, 0}, {0x200C, 0x200C, 0, 0}, {0x200D, 0x200D, 3, 0},
}};

// Stored units that may be presentation forms of a known letter.
bool MayBeShaped(char16_t u) {
    return (u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F) ||
           (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFC);
}

}  // namespace

const ShapingRow* FindShapingRow(char16_t c) {
    for (const ShapingRow& row : kRows) {
        if (row.character == c) return &row;
    }
    return nullptr;
}

int FormCount(uint8_t forms) {
    switch (forms) {
        case 1:
            return 2;
        case 3:
            return 4;
        default:
            return 1;
    }
}

// Where two rows cover a unit, the row whose own forms start there wins. The
// only such unit pair is U+FEF1/U+FEF2: the isolated and final yeh, which the
// table also gives as the initial and medial forms of alef maksura. A word-final
// yeh is common and alef maksura never stands inside a word, so reading them as
// yeh keeps names such as "بي بي سي" intact when they are read and written back.
char16_t BaseCharacter(char16_t u) {
    if (!MayBeShaped(u)) return u;
    const ShapingRow* best = nullptr;
    for (const ShapingRow& row : kRows) {
        bool covers = u >= row.isolated && u < row.isolated + FormCount(row.forms);
        if (covers && (best == nullptr || row.isolated > best->isolated)) best = &row;
    }
    return best != nullptr ? best->character : u;
}

}  // namespace cf
