#pragma once

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "ListBuilders.h"
#include "Profile.h"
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

// Gives db the default 32 favourite groups, the first ones named names.
inline void NameGroups(ChannelDatabase& db, const std::vector<std::string>& names) {
    db.CreateDefaultFavoriteGroups(MemoryProfile());
    for (size_t g = 0; g < names.size(); ++g) {
        std::string& stored = db.FavoriteGroups()->names[g];
        stored = names[g];
        stored.resize(size_t(db.FavoriteGroups()->nameLength), '\0');
    }
}

// Sets the "Favorite Group" bits of program slot.
inline void SetGroups(ChannelDatabase& db, int slot, uint32_t bits) {
    db.SetNodeData(kProgNode, slot, db.FieldIndexByName(kProgNode, "Favorite Group", true),
                   std::to_string(bits), true);
}

// The "Favorite Group" bits of program slot.
inline uint32_t Groups(const ChannelDatabase& db, int slot) {
    return db
        .GetNodeNumber(kProgNode, slot, db.FieldIndexByName(kProgNode, "Favorite Group", true),
                       true)
        .value_or(0xFFFFFFFFu);
}

}  // namespace cf::test
