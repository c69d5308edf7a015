#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "ListBuilders.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace cf::test {

// Two databases on the bundled template with one recording prompter.
struct TwoLists {
    RecordingPrompter prompter;
    ChannelDatabase here{BundledSchema(), prompter};
    ChannelDatabase there{BundledSchema(), prompter};
};

// Puts the live programs of db into a random order (fixed by seed).
inline void ShuffleProgramOrder(ChannelDatabase& db, unsigned seed) {
    std::vector<uint32_t>& slots = db.View(kProgNode).slots;
    std::mt19937 random(seed);
    std::shuffle(slots.begin(), slots.end(), random);
}

}  // namespace cf::test
