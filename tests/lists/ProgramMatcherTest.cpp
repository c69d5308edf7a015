/*
 * Checks how ProgramMatcher pairs the programs of one channel list with those of another, and how
 * ReferenceOrder reorders, trims, regroups and sorts a list. Each test fills two ChannelDatabases
 * through ListBuilder and wraps them in ProgramCatalogs. It then builds a matcher over the
 * candidate catalog using the subject catalog's fields. MatchAll gives, for each subject program,
 * the index of the candidate it took or -1, and can also report the rule that paired it. The
 * ReferenceOrder tests apply a reference list to the first list and read back names, node bytes,
 * favourite groups and the summary counts.
 */
#include <gtest/gtest.h>

#include "ListsTestSupport.h"
#include "Profile.h"
#include "ProgramMatcher.h"
#include "ReferenceOrder.h"

namespace cf::test {
namespace {

// One program on each side, each on its own satellite and TP.
struct Side {
    // Both sides start equal, so each case changes only the fields its rule depends on.
    uint32_t orbit = 192, frq = 11494, pol = 0, nid = 1, tsid = 1101, sid = 28006, type = 1;
    std::string name = "Das Erste";
};
void AddProgram(ChannelDatabase& db, const Side& s) {
    ListBuilder build(db);
    const uint32_t sat = build.Satellite("Astra", s.orbit);
    build.Program(sat, build.Tp(sat, s.frq, s.pol, s.nid, s.tsid), s.name, s.sid, s.type);
}

// The rule expected for the single subject program against the single candidate; None means no
// pairing.
struct RuleCase {
    const char* what;
    Side subject, candidate;
    MatchRule rule;
};

// Starts from the default Side and applies a captureless lambda, which converts to this function
// pointer.
Side With(void (*change)(Side&)) {
    Side s;
    change(s);
    return s;
}

// A network id of 0 keeps the stream rule from pairing (case 1 falls through to Frequency). The
// frequency rule accepts 2 but not 3 units apart, and needs the same polarisation and orbit. The
// name rule ignores case and outer spaces, folds non-ASCII letters, needs the same type, and pairs
// service ids that are equal or 0 on one side.
const RuleCase kRuleCases[] = {
    {"same stream and service elsewhere",
     {},
     With([](Side& s) { s.orbit = 130, s.frq = 12000, s.name = "X"; }),
     MatchRule::TransportStream},
    {"frequency 2 MHz off, no network id", With([](Side& s) { s.nid = 0; }),
     With([](Side& s) { s.nid = 0, s.frq += 2, s.name = "X"; }), MatchRule::Frequency},
    {"frequency 3 MHz off", With([](Side& s) { s.nid = 0; }),
     With([](Side& s) { s.nid = 0, s.frq += 3, s.name = "X"; }), MatchRule::None},
    {"other polarisation", With([](Side& s) { s.nid = 0; }),
     With([](Side& s) { s.nid = 0, s.pol = 1, s.name = "X"; }), MatchRule::None},
    {"other orbit", With([](Side& s) { s.tsid = 0; }),
     With([](Side& s) { s.tsid = 0, s.orbit = 130, s.name = "X"; }), MatchRule::None},
    {"service id 0 falls back to the name", With([](Side& s) { s.sid = 0; }),
     With([](Side& s) { s.sid = 0, s.name = "  das ERSTE "; }), MatchRule::Name},
    {"name with another type", With([](Side& s) { s.sid = 0; }),
     With([](Side& s) { s.sid = 0, s.type = 0; }), MatchRule::None},
    {"folded non-ASCII name", With([](Side& s) { s.sid = 0, s.name = "ÖSTERREICH Ё"; }),
     With([](Side& s) { s.sid = 0, s.name = "österreich ё"; }), MatchRule::Name},
    {"Ÿ folds to ÿ", With([](Side& s) { s.sid = 0, s.name = "ŸES ŁÓDŹ"; }),
     With([](Side& s) { s.sid = 0, s.name = "ÿes łódź"; }), MatchRule::Name},
    {"one name, other service ids", With([](Side& s) { s.nid = 0, s.tsid = 0; }),
     With([](Side& s) { s.nid = 0, s.tsid = 0, s.orbit = 130, s.sid = 28007; }), MatchRule::None},
    {"a service id on one side only", With([](Side& s) { s.nid = 0, s.tsid = 0; }),
     With([](Side& s) { s.nid = 0, s.tsid = 0, s.orbit = 130, s.sid = 0; }), MatchRule::Name},
};

class MatchRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MatchRuleTest, PairsByTheFirstRuleThatHolds) {
    TwoLists lists;
    AddProgram(lists.here, GetParam().subject);
    AddProgram(lists.there, GetParam().candidate);
    const ProgramCatalog subject(lists.here), candidates(lists.there);
    // The matcher is given the subject's field layout, so a rule whose fields that layout lacks is
    // skipped (see RulesSkipFieldsTheTemplateLacks).
    ProgramMatcher matcher(candidates, subject.Fields());
    std::vector<MatchRule> rules;
    // rules is filled with one entry per subject program, in the same order as the returned
    // indices.
    const std::vector<int> match = matcher.MatchAll(subject, &rules);
    EXPECT_EQ(rules[0], GetParam().rule);
    // The candidate list holds one program, so a pairing can only be index 0.
    EXPECT_EQ(match[0], GetParam().rule == MatchRule::None ? -1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, MatchRuleTest, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Each rule is tried over every subject program before the next rule is tried. Program 1 therefore
// takes the only candidate by the stream rule before program 0 is tried by name, and program 2
// finds it taken. The result is {-1, 0, -1}, and no candidate is left untaken.
TEST(ProgramMatcherTest, EarlierRulesWinOverEarlierProgramsAndEachCandidateIsTakenOnce) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("A", 192);
    uint32_t tp = here.Tp(sat, 11000, 0, 1, 1);
    here.Program(sat, tp, "Twin", 9);   // could take the candidate by its name only
    here.Program(sat, tp, "Other", 7);  // takes it by stream and service
    here.Program(sat, tp, "Other", 7);  // nothing left for the same service
    sat = there.Satellite("A", 192);
    tp = there.Tp(sat, 11000, 0, 1, 1);
    there.Program(sat, tp, "Twin", 7);
    const ProgramCatalog subject(lists.here), candidates(lists.there);
    ProgramMatcher matcher(candidates, subject.Fields());
    EXPECT_EQ(matcher.MatchAll(subject), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(matcher.UntakenCount(), 0u);
}

// Network and stream ids are 0 and the satellites differ, so only the name rule can pair. Service
// id 1 has no equal candidate and takes the one with id 0 (index 2). Ids 2 and 3 take their equal
// ids at indices 1 and 0, not the candidates at their own positions.
TEST(ProgramMatcherTest, ByNameAProgramTakesOnlyACandidateWithoutOrWithItsServiceId) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("A", 192), tp = here.Tp(sat, 11914, 0, 0, 0);
    for (uint32_t sid : {1u, 2u, 3u}) here.Program(sat, tp, "Sky Sport Bundesliga", sid);
    sat = there.Satellite("B", 130), tp = there.Tp(sat, 10700, 1, 0, 0);
    for (uint32_t sid : {3u, 2u, 0u}) there.Program(sat, tp, "Sky Sport Bundesliga", sid);
    const ProgramCatalog subject(lists.here), candidates(lists.there);
    ProgramMatcher matcher(candidates, subject.Fields());
    std::vector<MatchRule> rules;
    EXPECT_EQ(matcher.MatchAll(subject, &rules), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(rules, std::vector<MatchRule>(3, MatchRule::Name));
}

TEST(ProgramMatcherTest, RulesSkipFieldsTheTemplateLacks) {
    // Without network_id the stream rule compares t_s_id and the service alone;
    // without "Service ID" only the name rule is left.
    std::string text;
    CommentState state;
    ASSERT_TRUE(ReadTemplateText(BundledTemplatePath(), text, state));
    // Returns a copy of the template text with every occurrence of from replaced.
    auto replaced = [&](std::string from, const std::string& to) {
        std::string t = text;
        for (size_t at; (at = t.find(from)) != std::string::npos;) t.replace(at, from.size(), to);
        return t;
    };
    const NodeSchema noNetwork = SchemaFromText(
        replaced("UINT32 network_id:16        /*#pos:5@*/;", "UINT32 spare_nid:16;"));
    const NodeSchema noService = SchemaFromText(replaced(
        "UINT32 service_id:16        /*#name:Service ID|pos:8@*/;", "UINT32 spare_sid:16;"));
    // In b, candidate 0 shares only the stream and service ids and candidate 1 shares only the
    // name. Without network_id the stream rule still holds on t_s_id and service, so it picks 0.
    // Without the service id only the name rule is left, so it picks 1.
    for (const NodeSchema* schema : {&noNetwork, &noService}) {
        ASSERT_TRUE(schema->HasKind(kProgNode));
        RecordingPrompter prompter;
        ChannelDatabase a(*schema, prompter), b(*schema, prompter);
        AddProgram(a, Side{});
        AddProgram(b, With([](Side& s) { s.orbit = 130, s.name = "Y"; }));
        AddProgram(b, With([](Side& s) { s.orbit = 130; }));
        const ProgramCatalog subject(a), candidates(b);
        ProgramMatcher matcher(candidates, subject.Fields());
        std::vector<MatchRule> rules;
        const std::vector<int> match = matcher.MatchAll(subject, &rules);
        const bool hasService = schema == &noNetwork;
        EXPECT_EQ(rules[0], hasService ? MatchRule::TransportStream : MatchRule::Name);
        EXPECT_EQ(match[0], hasService ? 0 : 1);
    }
}

// Seed 7 shuffles only the reference's program order. Applying the reference makes this list's
// order match it, and all 500 programs pair.
TEST(ReferenceOrderTest, AShuffledCopyGivesItsOrder) {
    TwoLists lists;
    FillList(lists.here, 500);
    FillList(lists.there, 500);
    ShuffleProgramOrder(lists.there, 7);
    const std::vector<std::vector<uint8_t>> before = NodeBytes(lists.here, kProgNode);
    const ListSummary summary = ApplyReferenceOrder(lists.here, lists.there, {});
    EXPECT_EQ(ProgramNames(lists.here), ProgramNames(lists.there));
    EXPECT_EQ(summary.matched, 500u);
    EXPECT_EQ(summary.onlyHere + summary.onlyThere, 0u);
    EXPECT_EQ(ReferenceSummaryText(summary),
              "500 matched, 0 not in the reference, 0 in the reference but missing here");
    // Only the order changed.
    std::vector<std::vector<uint8_t>> after = NodeBytes(lists.here, kProgNode);
    std::vector<std::vector<uint8_t>> sortedBefore = before;
    std::sort(after.begin(), after.end());
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(after, sortedBefore);
}

TEST(ReferenceOrderTest, UnmatchedProgramsFollowOrGoAndFavouritesCome) {
    // Here a–d pair with the reference's D and B by folded name, since every service id is 0. End
    // keeps a and c after the matched ones in their old order, while Delete removes them. The
    // reference's x counts as onlyThere.
    for (UnmatchedPrograms unmatched : {UnmatchedPrograms::End, UnmatchedPrograms::Delete}) {
        TwoLists lists;
        ListBuilder here(lists.here), there(lists.there);
        uint32_t sat = here.Satellite("A", 192), tp = here.Tp(sat, 11000, 0, 1, 1);
        for (const char* name : {"a", "b", "c", "d"}) here.Program(sat, tp, name, 0);
        sat = there.Satellite("A", 192), tp = there.Tp(sat, 11000, 0, 1, 1);
        const int refD = there.Program(sat, tp, "D", 0);
        there.Program(sat, tp, "x", 0);
        there.Program(sat, tp, "B", 0);
        const int group = lists.there.FieldIndexByName(kProgNode, "Favorite Group", true);
        lists.there.SetNodeData(kProgNode, refD, group, "2147483653", true);  // groups 1, 3, 32
        lists.there.CreateDefaultFavoriteGroups(MemoryProfile());
        // The 14 trailing NULs must not show in Name(0), which is checked below as plain "News".
        lists.there.FavoriteGroups()->names[0] = std::string("News").append(14, '\0');

        // The second option makes favourite groups and their names come from the reference as
        // well.
        const ListSummary s = ApplyReferenceOrder(lists.here, lists.there, {unmatched, true});
        const std::vector<std::string> expected = unmatched == UnmatchedPrograms::End
                                                      ? std::vector<std::string>{"d", "b", "a", "c"}
                                                      : std::vector<std::string>{"d", "b"};
        EXPECT_EQ(ProgramNames(lists.here), expected);
        EXPECT_EQ(s.matched, 2u);
        EXPECT_EQ(s.onlyHere, 2u);
        EXPECT_EQ(s.onlyThere, 1u);
        EXPECT_EQ(
            FieldText(lists.here, kProgNode, LiveSlots(lists.here, kProgNode)[0], "Favorite Group"),
            "-2147483643");  // the accessor's signed form of 0x80000005
        ASSERT_TRUE(lists.here.FavoriteGroups());
        EXPECT_EQ(lists.here.FavoriteGroups()->Name(0), "News");
    }
}

// After the reorder the group names follow the reference: News, Movies, Sport. The matched program
// takes the reference's bits 0b011 (News, Movies). The unmatched own program keeps each group by
// name, so Sport moves from bit 0 to bit 2, and Kids, which has no group in the new names, is
// dropped.
TEST(ReferenceOrderTest, FavouritesKeepEveryProgramInGroupsOfTheNameItHadOrWasGiven) {
    TwoLists lists;
    ListBuilder here(lists.here), there(lists.there);
    uint32_t sat = here.Satellite("A", 192), tp = here.Tp(sat, 11000, 0, 1, 1);
    const int own = here.Program(sat, tp, "own", 0);
    const int matched = here.Program(sat, tp, "matched", 0);  // slots before the reorder
    NameGroups(lists.here, {"Sport", "News", "Kids"});
    SetGroups(lists.here, own, 0b101);      // Sport, Kids
    SetGroups(lists.here, matched, 0b010);  // News
    sat = there.Satellite("A", 192), tp = there.Tp(sat, 11000, 0, 1, 1);
    SetGroups(lists.there, there.Program(sat, tp, "MATCHED", 0), 0b011);  // News, Movies
    NameGroups(lists.there, {"News", "Movies", "Sport"});

    ApplyReferenceOrder(lists.here, lists.there, {UnmatchedPrograms::End, true});
    EXPECT_EQ(ProgramNames(lists.here), (std::vector<std::string>{"matched", "own"}));
    const std::vector<int> slots = LiveSlots(lists.here, kProgNode);
    EXPECT_EQ(lists.here.FavoriteGroups()->Name(1), "Movies");
    EXPECT_EQ(Groups(lists.here, slots[0]), 0b011u);  // as the reference gave it
    EXPECT_EQ(Groups(lists.here, slots[1]), 0b100u);  // still in Sport; no Kids any more
}

// Name sorting ignores case, and equal keys keep their insertion order even when descending. Alpha
// stays before alpha, and Alpha before Gamma at service id 20 and at the low frequency.
TEST(ReferenceOrderTest, SortsByEachKeyKeepingTheOrderOfEqualKeys) {
    TwoLists lists;
    ListBuilder build(lists.here);
    const uint32_t sat = build.Satellite("A", 192);
    const uint32_t low = build.Tp(sat, 10714, 0, 1, 1), high = build.Tp(sat, 12692, 0, 1, 2);
    build.Program(sat, high, "beta", 30);
    build.Program(sat, low, "Alpha", 20);
    build.Program(sat, high, "alpha", 10);
    build.Program(sat, low, "Gamma", 20);
    struct Case {
        SortKey key;
        bool descending;
        std::vector<std::string> names;
    } cases[] = {
        {SortKey::Name, false, {"Alpha", "alpha", "beta", "Gamma"}},
        {SortKey::Name, true, {"Gamma", "beta", "Alpha", "alpha"}},
        {SortKey::ServiceId, false, {"alpha", "Alpha", "Gamma", "beta"}},
        {SortKey::Frequency, false, {"Alpha", "Gamma", "beta", "alpha"}},
        {SortKey::Frequency, true, {"beta", "alpha", "Alpha", "Gamma"}},
    };
    const std::vector<uint32_t> original = lists.here.View(kProgNode).slots;
    for (const Case& c : cases) {
        // Each case starts from the insertion order, since the expected ties depend on it.
        lists.here.View(kProgNode).slots = original;
        SortPrograms(lists.here, c.key, c.descending);
        EXPECT_EQ(ProgramNames(lists.here), c.names) << int(c.key) << c.descending;
    }
}

}  // namespace
}  // namespace cf::test
