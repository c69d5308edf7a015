/*
 * Tests MergeLists, which adds to one list the satellites, TPs and programs it lacks from another,
 * and the duplicate finder. Each test fills the two databases of TwoLists with ListBuilder or
 * FillList, then merges there into here or searches here. It checks the counts in the result, the
 * program order, the ids given to new nodes, and that the existing node bytes are left unchanged.
 */
#include <gtest/gtest.h>

#include <set>

#include "DuplicateFinder.h"
#include "ListMerge.h"
#include "ListsTestSupport.h"

namespace cf::test {
namespace {

// Service names of the given program slots, in the order given.
std::vector<std::string> Names(const ChannelDatabase& db, const std::vector<int>& slots) {
    std::vector<std::string> names;
    for (int slot : slots) names.push_back(FieldText(db, kProgNode, slot, "Service Name"));
    return names;
}

TEST(MergeTest, AListMergedWithItselfGainsNothing) {
    TwoLists lists;
    FillList(lists.here, 300);
    FillList(lists.there, 300);
    const auto before = AllNodeBytes(lists.here);
    const MergeResult r = MergeLists(lists.here, lists.there);
    ASSERT_TRUE(r.ok);
    // Identical lists of 300 programs pair every program and add nothing, so here's bytes stay the
    // same.
    EXPECT_EQ(r.programs.matched, 300u);
    EXPECT_EQ(r.satellitesAdded + r.tpsAdded + r.programsAdded, 0u);
    EXPECT_EQ(AllNodeBytes(lists.here), before);
    EXPECT_EQ(MergeSummaryText(r),
              "300 matched, 0 not in the other list, 0 in the other list but missing here; added 0 "
              "satellites, 0 TPs, 0 programs");
}

TEST(MergeTest, AddsWhatIsMissingWithFreshIdsAtTheEndOfItsTp) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("Astra", 192);
    uint32_t tp = here.Tp(sat, 11494, 0, 1, 1101);
    here.Program(sat, tp, "One", 1);
    here.Program(sat, tp, "Two", 2);
    const uint32_t tp2 = here.Tp(sat, 12000, 1, 1, 1102);
    here.Program(sat, tp2, "Three", 3);
    const auto before = AllNodeBytes(lists.here);

    // The other list numbers everything differently: ids never carry over.
    there.Satellite("Hotbird", 130);
    // Pairs with "Astra" by orbit 192 despite the name. The empty "Hotbird" has no counterpart, so
    // it is added as the one new satellite.
    sat = there.Satellite("Astra 1", 192);
    tp = there.Tp(sat, 11495, 0, 0, 0);  // 1 MHz off: the same TP
    there.Program(sat, tp, "two", 0);    // by name
    there.Program(sat, tp, "New on TP", 9);
    const uint32_t newTp = there.Tp(sat, 10700, 0, 1, 1200);
    // Expected: "two" pairs with "Two"; "New on TP" goes after "Two" on the first TP; the 10700 TP
    // is new. One and Three exist only here, so onlyHere is 2.
    there.Program(sat, newTp, "New TP program", 5);

    const MergeResult r = MergeLists(lists.here, lists.there);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.satellitesAdded, 1u);
    EXPECT_EQ(r.tpsAdded, 1u);
    EXPECT_EQ(r.programsAdded, 2u);
    EXPECT_EQ(r.programs.matched, 1u);
    EXPECT_EQ(r.programs.onlyHere, 2u);
    EXPECT_EQ(ProgramNames(lists.here),
              (std::vector<std::string>{"One", "Two", "New on TP", "Three", "New TP program"}));
    // The old nodes are untouched; the new ones have ids of their own.
    const auto after = AllNodeBytes(lists.here);
    for (const auto& node : before)
        EXPECT_NE(std::find(after.begin(), after.end(), node), after.end());
    std::set<std::string> ids;
    for (int slot : LiveSlots(lists.here, kProgNode))
        ids.insert(FieldText(lists.here, kProgNode, slot, "sat_id") + "/" +
                   FieldText(lists.here, kProgNode, slot, "tp_id") + "/" +
                   FieldText(lists.here, kProgNode, slot, "prog_id"));
    // New nodes get the next free ids under their parent. The program added to TP 1 becomes 1/1/3,
    // and the new TP becomes 3 with its program 1/3/1.
    EXPECT_EQ(ids, (std::set<std::string>{"1/1/1", "1/1/2", "1/1/3", "1/2/1", "1/3/1"}));
    const std::vector<int> sats = LiveSlots(lists.here, kSatNode);
    ASSERT_EQ(sats.size(), 2u);
    EXPECT_EQ(FieldText(lists.here, kSatNode, sats[1], "satname"), "Hotbird");
    EXPECT_EQ(FieldText(lists.here, kSatNode, sats[1], "sat_id"), "2");
}

TEST(MergeTest, SatellitesPairByOrbitWhenBothKnowItElseByName) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("Astra 1", 192);
    here.Program(sat, here.Tp(sat, 11494, 0, 1, 1101), "Das Erste", 28106);
    sat = here.Satellite("Hot Bird", 0);  // made from a text list: no orbit
    here.Program(sat, here.Tp(sat, 10992, 1, 0, 0), "Rai 1", 3401);

    // Both sides lack an orbit, so this pairs by name with "Hot Bird", case and space aside. Its
    // "Rai 1" is then matched, not added.
    sat = there.Satellite("HOT BIRD", 0);
    there.Program(sat, there.Tp(sat, 10992, 1, 0, 0), "Rai 1", 3401);
    sat = there.Satellite("Eutelsat 7E", 0);
    there.Program(sat, there.Tp(sat, 10721, 0, 0, 0), "Show TV", 1);
    sat = there.Satellite("Astra 1 (19.2E)", 192);
    there.Program(sat, there.Tp(sat, 11494, 0, 1, 1101), "arte", 28724);
    // Both sides know an orbit and 235 differs from 192, so the same name does not pair it. It
    // becomes a fourth satellite.
    sat = there.Satellite("Astra 1", 235);  // another position of that name
    there.Program(sat, there.Tp(sat, 12000, 0, 0, 0), "Far", 7);

    const MergeResult r = MergeLists(lists.here, lists.there);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.satellitesAdded, 2u);
    EXPECT_EQ(r.tpsAdded, 2u);
    EXPECT_EQ(r.programsAdded, 3u);
    std::vector<std::string> where;
    for (int slot : LiveSlots(lists.here, kProgNode))
        where.push_back(FieldText(lists.here, kProgNode, slot, "Service Name") + "@" +
                        FieldText(lists.here, kProgNode, slot, "sat_id"));
    // arte is added to satellite 1 after Das Erste because "Astra 1 (19.2E)" paired by orbit. Show
    // TV and Far land on the two new satellites, 3 and 4.
    EXPECT_EQ(where,
              (std::vector<std::string>{"Das Erste@1", "arte@1", "Rai 1@2", "Show TV@3", "Far@4"}));
    // Merged once more, nothing new: no empty copies of the satellites.
    const MergeResult again = MergeLists(lists.here, lists.there);
    // The satellites added in the first merge now pair with their sources, so a second merge adds
    // nothing.
    EXPECT_EQ(again.satellitesAdded + again.tpsAdded + again.programsAdded, 0u);
}

TEST(MergeTest, AnAddedProgramKeepsOnlyGroupsOfNamesTheListHas) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("Astra", 192);
    here.Program(sat, here.Tp(sat, 11494, 0, 1, 1101), "Das Erste", 28106);
    NameGroups(lists.here, {"News", "Sport"});
    sat = there.Satellite("Astra", 192);
    const int added = there.Program(sat, there.Tp(sat, 11494, 0, 1, 1101), "Sport1", 900);
    SetGroups(lists.there, added, 0b111);  // Sport, Kids, News
    // Bits 0 to 2 on that side are Sport, Kids and News. Here the groups are News at 0 and Sport
    // at 1, so group bits are mapped by name.
    NameGroups(lists.there, {"Sport", "Kids", "News"});

    ASSERT_TRUE(MergeLists(lists.here, lists.there).ok);
    const std::vector<int> slots = LiveSlots(lists.here, kProgNode);
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(Groups(lists.here, slots[1]), 0b011u);  // News and Sport; Kids left
    EXPECT_EQ(lists.here.FavoriteGroups()->Name(1), "Sport");
}

TEST(MergeTest, AFullDatabaseStopsTheMergeAndKeepsTheList) {
    TwoLists lists;
    FillList(lists.here, 29990, 1);
    ListBuilder there(lists.there);
    const uint32_t sat = there.Satellite("Far away", 1000), tp = there.Tp(sat, 12000, 0, 9, 9);
    for (uint32_t p = 1; p <= 20; ++p) there.Program(sat, tp, "P" + std::to_string(p), p);
    const auto before = AllNodeBytes(lists.here);
    const MergeResult r = MergeLists(lists.here, lists.there);
    // The merge fails as a whole. The prompter shows one message and none of the 20 programs is
    // added.
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(lists.prompter.messages(), std::vector<std::string>{kMsgNoRoomToLoad});
    EXPECT_EQ(AllNodeBytes(lists.here), before);
}

TEST(DuplicatesTest, FindsTheSameServiceOnOneSatelliteOnly) {
    TwoLists lists;
    ListBuilder build(lists.here);
    const uint32_t astra = build.Satellite("Astra", 192), hotbird = build.Satellite("Hotbird", 130);
    const uint32_t tp = build.Tp(astra, 11494, 0, 1, 1101);
    const uint32_t near = build.Tp(astra, 11496, 0, 0, 0);
    const uint32_t elsewhere = build.Tp(hotbird, 11494, 0, 1, 1101);
    const int first = build.Program(astra, tp, "ZDF", 28006);
    build.Program(astra, tp, "Solo", 0);
    const int twice = build.Program(astra, tp, "ZDF HD", 28006);  // same service on the TP
    build.Program(hotbird, elsewhere, "ZDF", 28006);              // another satellite
    const int named = build.Program(astra, tp, " solo ", 0);      // same name and type, no ID
    const int nearBy = build.Program(astra, near, "zdf", 28006);  // 2 MHz off, same service
    build.Program(astra, tp, "Solo", 0, 0);                       // a radio of that name

    // Only services on one satellite group together. The Hotbird ZDF stays out, and so does the
    // radio "Solo" with the same name but a different type.
    const std::vector<std::vector<int>> groups = FindDuplicates(lists.here);
    ASSERT_EQ(groups.size(), 2u);
    // The ZDF group is the same service ID on the same TP, plus the "zdf" on a TP 2 MHz away.
    EXPECT_EQ(groups[0], (std::vector<int>{first, twice, nearBy}));
    EXPECT_EQ(Names(lists.here, groups[1]), (std::vector<std::string>{"Solo", " solo "}));
    EXPECT_EQ(groups[1][1], named);
    // Removing keeps the first program of each group and deletes the rest: two from the ZDF group
    // and one from the Solo group.
    EXPECT_EQ(RemoveDuplicates(lists.here, groups), 3u);
    EXPECT_EQ(ProgramNames(lists.here), (std::vector<std::string>{"ZDF", "Solo", "ZDF", "Solo"}));
    EXPECT_TRUE(FindDuplicates(lists.here).empty());
}

TEST(DuplicatesTest, ProgramsWithDifferentServiceIdsAreNeverOneService) {
    TwoLists lists;
    ListBuilder build(lists.here);
    const uint32_t sat = build.Satellite("Astra", 192);
    const uint32_t tp = build.Tp(sat, 11914, 0, 0, 0), other = build.Tp(sat, 12070, 0, 0, 0);
    // Six programs with one name but service IDs 1 to 6 must not form a group.
    for (uint32_t sid = 1; sid <= 6; ++sid) build.Program(sat, tp, "Sky Sport Bundesliga", sid);
    build.Program(sat, tp, "WELT HD", 21118);
    build.Program(sat, tp, "WELT HD", 21108);
    // Without a service ID there is no proof it matches either WELT HD, so it is not grouped.
    build.Program(sat, tp, "welt hd", 0);  // without an ID: no proof it is either
    const int sameId = build.Program(sat, other, "Sport 1", 900);
    const int again = build.Program(sat, other, "Sport 1 HD", 900);  // no stream ids: by the TP
    const std::vector<std::vector<int>> groups = FindDuplicates(lists.here);
    ASSERT_EQ(groups.size(), 1u);
    // The only group is the two programs sharing service ID 900 on the second TP.
    EXPECT_EQ(groups[0], (std::vector<int>{sameId, again}));
}

}  // namespace
}  // namespace cf::test
