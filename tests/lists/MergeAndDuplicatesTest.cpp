#include <gtest/gtest.h>

#include <set>

#include "DuplicateFinder.h"
#include "ListMerge.h"
#include "ListsTestSupport.h"

namespace cf::test {
namespace {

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
    sat = there.Satellite("Astra 1", 192);
    tp = there.Tp(sat, 11495, 0, 0, 0);  // 1 MHz off: the same TP
    there.Program(sat, tp, "two", 0);    // by name
    there.Program(sat, tp, "New on TP", 9);
    const uint32_t newTp = there.Tp(sat, 10700, 0, 1, 1200);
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
    EXPECT_EQ(ids, (std::set<std::string>{"1/1/1", "1/1/2", "1/1/3", "1/2/1", "1/3/1"}));
    const std::vector<int> sats = LiveSlots(lists.here, kSatNode);
    ASSERT_EQ(sats.size(), 2u);
    EXPECT_EQ(FieldText(lists.here, kSatNode, sats[1], "satname"), "Hotbird");
    EXPECT_EQ(FieldText(lists.here, kSatNode, sats[1], "sat_id"), "2");
}

TEST(MergeTest, AFullDatabaseStopsTheMergeAndKeepsTheList) {
    TwoLists lists;
    FillList(lists.here, 29990, 1);
    ListBuilder there(lists.there);
    const uint32_t sat = there.Satellite("Far away", 1000), tp = there.Tp(sat, 12000, 0, 9, 9);
    for (uint32_t p = 1; p <= 20; ++p) there.Program(sat, tp, "P" + std::to_string(p), p);
    const auto before = AllNodeBytes(lists.here);
    const MergeResult r = MergeLists(lists.here, lists.there);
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
    build.Program(astra, tp, "Solo", 1);
    const int twice = build.Program(astra, tp, "ZDF HD", 28006);  // same service on the TP
    build.Program(hotbird, elsewhere, "ZDF", 28006);              // another satellite
    const int named = build.Program(astra, tp, " solo ", 2);      // same name and type
    const int nearBy = build.Program(astra, near, "zdf", 28006);  // 2 MHz off, same service
    build.Program(astra, tp, "Solo", 3, 0);                       // a radio of that name

    const std::vector<std::vector<int>> groups = FindDuplicates(lists.here);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (std::vector<int>{first, twice, nearBy}));
    EXPECT_EQ(Names(lists.here, groups[1]), (std::vector<std::string>{"Solo", " solo "}));
    EXPECT_EQ(groups[1][1], named);
    EXPECT_EQ(RemoveDuplicates(lists.here, groups), 3u);
    EXPECT_EQ(ProgramNames(lists.here), (std::vector<std::string>{"ZDF", "Solo", "ZDF", "Solo"}));
    EXPECT_TRUE(FindDuplicates(lists.here).empty());
}

}  // namespace
}  // namespace cf::test
