// ".ddf" (compressed area) and ".ddd" (plain block) readers. The first byte picks
// the form (odd: plain). A database that loads must save in the same form and
// load back with the same nodes and favourite groups.
#include <span>
#include <vector>

#include "DefaultDatabaseFile.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const bool raw = (data[0] & 1) != 0;
    const std::span<const uint8_t> area(data + 1, size - 1);

    cf::fuzz::DbFixture& loaded = cf::fuzz::FreshDb(0);
    if (!cf::ReadDefaultArea(loaded.db, area, raw)) return 0;
    const auto nodes = cf::fuzz::Nodes(loaded.db);

    std::vector<uint8_t> saved;
    cf::DefaultAreaLayout layout;
    FUZZ_CHECK(cf::BuildDefaultDatabase(loaded.db, loaded.profile, raw, nullptr, saved, layout));
    cf::fuzz::DbFixture& again = cf::fuzz::FreshDb(1);
    FUZZ_CHECK(cf::ReadDefaultArea(again.db, saved, raw));
    FUZZ_CHECK(cf::fuzz::Nodes(again.db) == nodes);
    if (!raw) {
        FUZZ_CHECK(again.db.FavoriteGroups().has_value() == loaded.db.FavoriteGroups().has_value());
        if (loaded.db.FavoriteGroups()) {
            FUZZ_CHECK(again.db.FavoriteGroups()->names == loaded.db.FavoriteGroups()->names);
        }
    }
    cf::fuzz::CheckSavesAndReloads(loaded.db, loaded.profile);
    return 0;
}
