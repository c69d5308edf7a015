#pragma once

#include <cstdint>

namespace cf {

// One letter the shaper knows: its isolated presentation form and how many
// joined forms follow it (isolated, final, initial, medial in that order).
struct ShapingRow {
    char16_t character;
    char16_t isolated;
    uint8_t forms;         // 0: joins to nothing, 1: joins the preceding letter, 3: both sides
    uint8_t ligatureRole;  // 1: alef of a lam-alef ligature, 2: lam, 0: none
};

enum : uint8_t { kNoLigature = 0, kLigatureAlef = 1, kLigatureLam = 2 };

// Form offsets added to the isolated form.
enum : int { kIsolated = 0, kFinal = 1, kInitial = 2, kMedial = 3 };

// The row of c, or nullptr when the shaper does not know c.
const ShapingRow* FindShapingRow(char16_t c);

// Number of presentation forms a forms code gives: 1, 2 or 4.
int FormCount(uint8_t forms);

// The letter a stored unit stands for: the row whose forms cover u (U+FEF1 and
// U+FEF2 read as yeh), or u itself when no row does (lam-alef ligatures among
// them) or u is not Arabic.
char16_t BaseCharacter(char16_t u);

// Lam-alef ligatures: isolated forms U+FEF5/7/9/B, each followed by its final form.
constexpr char16_t kFirstLamAlef = 0xFEF5;
constexpr char16_t kLastLamAlef = 0xFEFC;
inline bool IsLamAlef(char16_t u) { return u >= kFirstLamAlef && u <= kLastLamAlef; }

}  // namespace cf
