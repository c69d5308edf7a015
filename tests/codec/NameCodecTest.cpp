#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "NameCodec.h"
#include "Utf8.h"

namespace cf {
namespace {

using Bytes = std::vector<uint8_t>;

// A field of n bytes holding units big-endian, zero-filled after them.
Bytes StoredField(std::u16string_view units, size_t n) {
    Bytes field(n, 0);
    for (size_t i = 0; i < units.size() && 2 * i + 1 < n; ++i) {
        field[2 * i] = static_cast<uint8_t>(units[i] >> 8);
        field[2 * i + 1] = static_cast<uint8_t>(units[i]);
    }
    return field;
}

// Field bytes poisoned beforehand, to see that encoding clears all n of them.
Bytes Encoded(std::string_view text, size_t n, bool& ok) {
    Bytes field(n, 0xAA);
    ok = EncodeName(field.data(), text, n);
    return field;
}

std::string Decoded(const Bytes& field) {
    std::string text = "stale";
    EXPECT_TRUE(DecodeName(text, field.data(), field.size()));
    return text;
}

// ---- Encoding: exact stored units ----

struct EncodeCase {
    const char* name;
    std::string text;
    size_t n;
    std::u16string stored;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, StoresExactUnits) {
    const EncodeCase& c = GetParam();
    bool ok = false;
    Bytes field = Encoded(c.text, c.n, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(field, StoredField(c.stored, c.n));
}

// Letters used below: beh U+0628 (FE8F), teh U+062A (FE95), theh U+062B
// (FE99), jeem U+062C (FE9D), lam U+0644, alef U+0627 (FE8D), tatweel U+0640.
const EncodeCase kEncodeCases[] = {
    {"Latin", "abc", 10, u"abc"},
    {"FourDualJoiningReversed", "بتثج", 10, u"\uFE9E\uFE9C\uFE98\uFE91"},
    {"LamAlefAlone", "لا", 10, u"\uFEFB"},
    {"LamAlefAfterJoiningLetter", "بلا", 10, u"\uFEFC\uFE91"},
    {"LamAlefMaddaHamzaAbove", "لآ لأ", 12, u"\uFEF7 \uFEF5"},
    {"LamAlefHamzaBelow", "لإ", 10, u"\uFEF9"},
    {"LamAlefMidWord", "سلام", 10, u"\uFEE1\uFEFC\uFEB3"},
    {"DiacriticDropped", "بَ", 10, u"\uFE8F"},
    {"DiacriticDoesNotBreakJoin", "بُت", 10, u"\uFE96\uFE91"},
    {"DiacriticBetweenLamAndAlef", "لًا", 10, u"\uFEFB"},
    {"SpaceBeforeArabicStoredAtEnd", "ab بت", 12, u"ab\uFE96\uFE91 "},
    {"SpaceAfterArabicStoredFirst", "بت ab", 12, u" \uFE96\uFE91ab"},
    {"ArabicWordsFormOneRun", "بت ثج", 12, u"\uFE9E\uFE9B \uFE96\uFE91"},
    {"TatweelMedial", "بـت", 10, u"\uFE96\u0643\uFE91"},
    {"NonJoinerSeparatesAndIsNotStored", "ب\u200Cت", 10, u"\uFE95\uFE8F"},
    {"JoinerJoinsAndIsNotStored", "ب\u200D", 10, u"\uFE91"},
    {"RightJoiningLetterBreaksChain", "بدب", 10, u"\uFE8F\uFEAA\uFE91"},
    {"PersianLetters", "پچکگی", 12, u"\uFBFD\uFB95\uFB91\uFB7D\uFB58"},
    {"CrLfEndsName", "ab\r\ncd", 14, u"ab"},
    {"LoneCrAndLfKept", "a\rb\nc", 14, u"a\rb\nc"},
    {"BlanksOnlyStayNeutral", "\t ", 10, u" \t"},
    {"NulEndsName", std::string("ab\0cd", 5), 10, u"ab"},
    {"Empty", "", 4, u""},
    {"OutsideBmpAsPair", "😀", 6, u"\U0001F600"},
    {"AccentedLatinCountsUnits", "éééé", 10, u"éééé"},
};

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Encoding refused: field left zero-filled ----

struct RefusedCase {
    const char* name;
    std::string text;
    size_t n;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class EncodeRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(EncodeRefusedTest, FailsWithZeroField) {
    const RefusedCase& c = GetParam();
    bool ok = true;
    Bytes field = Encoded(c.text, c.n, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(field, Bytes(c.n, 0));
}

const RefusedCase kRefusedCases[] = {
    {"OneUnitTooMany", "abcde", 10},
    {"PairDoesNotFitInLastUnit", "abc😀", 10},
    {"NoRoomAtAll", "a", 3},
    {"TruncatedSequence", "ab\xC3", 10},
    {"LoneContinuationByte", "\x80", 10},
    {"OverlongSlash", "\xC0\xAF", 10},
    {"EncodedSurrogate", "\xED\xA0\x80", 10},
    {"BeyondU10FFFF", "\xF4\x90\x80\x80", 10},
    {"InvalidLeadByte", "\xFF", 10},
};

INSTANTIATE_TEST_SUITE_P(Cases, EncodeRefusedTest, testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeName, FitsExactlyHalfTheFieldLessOneUnit) {
    bool ok = false;
    Bytes field = Encoded("abcd", 10, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(field, StoredField(u"abcd", 10));
    Encoded("ab😀", 10, ok);
    EXPECT_TRUE(ok);
}

TEST(EncodeName, RejectsMissingFieldAndTinySize) {
    uint8_t field[2] = {0xAA, 0xAA};
    EXPECT_FALSE(EncodeName(nullptr, "a", 10));
    EXPECT_FALSE(EncodeName(field, "", 1));
    EXPECT_EQ(field[1], 0xAA);  // n = 1: nothing written
    EXPECT_TRUE(EncodeName(field, "", 2));
    EXPECT_EQ(field[0], 0);
    EXPECT_EQ(field[1], 0);
}

// ---- Decoding ----

struct DecodeCase {
    const char* name;
    std::u16string stored;
    size_t n;
    std::string text;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ReadsLogicalText) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(Decoded(StoredField(c.stored, c.n)), c.text);
}

const DecodeCase kDecodeCases[] = {
    {"Latin", u"abc", 10, "abc"},
    {"EmptyField", u"", 10, ""},
    {"FourFormsBackToLetters", u"\uFE9E\uFE9C\uFE98\uFE91", 10, "بتثج"},
    {"LamAlefIsolatedNotSplit", u"\uFEFB", 10, "\uFEFB"},
    {"LamAlefFinalNotSplit", u"\uFEFC", 10, "\uFEFC"},
    // The ligature stays inside its word, in the word's own order.
    {"LamAlefKeepsWordOrder", u"\uFEE1\uFEFC\uFEB3", 10, "س\uFEFCم"},
    {"FinalYehReadsAsYeh", u"\uFEF2\uFE91", 10, "بي"},
    {"IsolatedYehReadsAsYeh", u"\uFEF1", 10, "ي"},
    {"AlefMaksuraFinal", u"\uFEF0\uFEE0\uFECB", 10, "على"},
    {"SpaceAtEndBelongsToArabic", u"ab\uFE96\uFE91 ", 12, "ab بت"},
    {"TatweelForms", u"\u0640\u0641\u0642\u0643", 10, "ــــ"},
    {"TatweelBetweenLetters", u"\uFE96\u0643\uFE91", 10, "بـت"},
    {"CrLfEndsName", u"ab\r\ncd", 14, "ab"},
    {"LoneCrStays", u"a\rb\n", 10, "a\rb\n"},
    {"BlanksAroundLatinStay", u" a\tb ", 14, " a\tb "},
    {"BlanksOnlyTurnRound", u"\t  ", 10, "  \t"},
    {"StopsAtFirstZeroUnit", u"ab\0cd", 12, "ab"},
    {"UnknownArabicFormKept", u"\uFE70", 10, "\uFE70"},
    {"SurrogatePair", u"\U0001F600", 10, "😀"},
    // A damaged name must still read as valid UTF-8.
    {"LoneHighSurrogate",
     u"\xD800"
     u"A",
     10, "\uFFFDA"},
    {"LoneLowSurrogate", u"\xDC00", 10, "\uFFFD"},
    {"HighSurrogateAtEnd", u"A\xD83D", 10, "A\uFFFD"},
    {"LargestField", u"abcdefghijklmnopqrstuvwxyz01234", 63, "abcdefghijklmnopqrstuvwxyz01234"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DecodeName, OddFieldSizeIgnoresTrailingByte) {
    Bytes field = {0x00, 0x41, 0x00, 0x42, 0x43};
    EXPECT_EQ(Decoded(field), "AB");
}

TEST(DecodeName, FieldOf64BytesOrMoreNeverDecodes) {
    for (size_t n : {size_t{64}, size_t{65}, size_t{200}}) {
        Bytes field = StoredField(u"abc", n);
        std::string text = "stale";
        EXPECT_FALSE(DecodeName(text, field.data(), n)) << n;
        EXPECT_TRUE(text.empty());
    }
}

TEST(DecodeName, RejectsMissingFieldAndTinySize) {
    Bytes field = StoredField(u"a", 2);
    std::string text;
    EXPECT_FALSE(DecodeName(text, nullptr, 10));
    EXPECT_FALSE(DecodeName(text, field.data(), 1));
    EXPECT_TRUE(DecodeName(text, field.data(), 2));
}

// ---- Round trips ----

class RoundTripTest : public testing::TestWithParam<std::string> {};

TEST_P(RoundTripTest, EncodeThenDecodeGivesTextBack) {
    const size_t n = 62;
    bool ok = false;
    Bytes field = Encoded(GetParam(), n, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Decoded(field), GetParam());
}

TEST_P(RoundTripTest, StoredFormSurvivesDecodeAndEncode) {
    const size_t n = 62;
    bool ok = false;
    Bytes first = Encoded(GetParam(), n, ok);
    ASSERT_TRUE(ok);
    Bytes second = Encoded(Decoded(first), n, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second, first);
}

INSTANTIATE_TEST_SUITE_P(Names, RoundTripTest,
                         testing::Values("Das Erste HD", "Télé Monte-Carlo", "ČT1 Ü Øresund ß",
                                         "Ελληνικά 日本", "الجزيرة", "العربية مباشر", "MBC مصر 2",
                                         "پارس", "قناة بي بي سي", "😀 TV"));

// A name that holds a lam-alef reads back with the ligature in place, and its
// stored units survive an edit that writes the decoded text back unchanged.
TEST(RoundTrip, LamAlefWordKeepsStoredUnits) {
    for (const char* text : {"سلام", "بلا", "لا", "كلام الله"}) {
        bool ok = false;
        Bytes first = Encoded(text, 30, ok);
        ASSERT_TRUE(ok) << text;
        Bytes second = Encoded(Decoded(first), 30, ok);
        ASSERT_TRUE(ok) << text;
        EXPECT_EQ(second, first) << text;
    }
}

// A stored form that does not fit its neighbours (here a medial yeh with hamza
// between control characters, as a receiver or a typed presentation form may
// leave it) reads back as its letter and is stored in its proper form from then
// on: one round trip may change it, the next one keeps it.
TEST(RoundTrip, MisplacedStoredFormSettlesAfterOneRoundTrip) {
    bool ok = false;
    Bytes first = Encoded("\xEF\xBA\x8C\x02\x01\x01", 42, ok);  // U+FE8C typed as such
    ASSERT_TRUE(ok);
    EXPECT_EQ(first[0], 0xFE);
    EXPECT_EQ(first[1], 0x8C);
    EXPECT_EQ(Decoded(first), "\u0626\x02\x01\x01");
    Bytes second = Encoded(Decoded(first), 42, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(second[1], 0x89);  // isolated form
    EXPECT_EQ(Encoded(Decoded(second), 42, ok), second);
}

// A typed form of a letter whose stored forms another letter shares takes two
// round trips to settle: the isolated alef maksura after "لت" reads back as its
// letter, which joins its neighbour and is stored as a yeh form; that reads
// back as yeh, stored in its initial form from then on.
TEST(RoundTrip, TypedFormOfASharedLetterSettlesAfterTwoRoundTrips) {
    bool ok = false;
    Bytes field = Encoded("\u0644\u062A\uFEEF", 42, ok);
    ASSERT_TRUE(ok);
    const std::vector<std::pair<std::string, std::u16string>> rounds = {
        {"\u0649\u0644\u062A", u"\uFE96\uFEDF\uFEEF"},
        {"\u064A\u0644\u062A", u"\uFE96\uFEE0\uFEF1"},
        {"\u064A\u0644\u062A", u"\uFE96\uFEE0\uFEF3"},
    };
    for (const auto& [text, units] : rounds) {
        EXPECT_EQ(field, StoredField(units, 42));
        EXPECT_EQ(Decoded(field), text);
        field = Encoded(Decoded(field), 42, ok);
        ASSERT_TRUE(ok);
    }
    EXPECT_EQ(field, StoredField(u"\uFE96\uFEE0\uFEF3", 42));
}

// ---- Shaper details ----

TEST(LamAlefLigature, KnownFinalAlefFormsGiveLigatures) {
    std::string diagnostics;
    auto sink = [&](std::string_view line) { diagnostics += line; };
    EXPECT_EQ(LamAlefLigature(0xFE82, sink), 0xFEF5);
    EXPECT_EQ(LamAlefLigature(0xFE84, sink), 0xFEF7);
    EXPECT_EQ(LamAlefLigature(0xFE88, sink), 0xFEF9);
    EXPECT_EQ(LamAlefLigature(0xFE8E, sink), 0xFEFB);
    EXPECT_EQ(diagnostics, "");
}

TEST(LamAlefLigature, OtherFormGivesSpaceAndDiagnostic) {
    std::string diagnostics;
    auto sink = [&](std::string_view line) { diagnostics += line; };
    EXPECT_EQ(LamAlefLigature(0xFE8D, sink), u' ');
    EXPECT_EQ(LamAlefLigature(0x0061, sink), u' ');
    EXPECT_EQ(diagnostics, "Error Ligature: FE8D\nError Ligature: 0061\n");
}

TEST(ShapeArabic, ResultMayBeShorterThanInput) {
    std::u16string text = u"\u0644\u064E\u0627 x";
    ShapeArabic(text);
    EXPECT_EQ(text, u" \uFEFBx");  // the blank joins the right-to-left run
}

TEST(UnshapeArabic, MapsFormsAndReversesRuns) {
    std::u16string text = u"ab \uFE9E\uFE9C\uFE98\uFE91 cd";
    UnshapeArabic(text);
    EXPECT_EQ(text, u"ab \u0628\u062A\u062B\u062C cd");
}

// Every conversion keeps its working state to itself.
TEST(NameCodec, ConcurrentConversionsDoNotInterfere) {
    const std::vector<std::string> names = {"بتثج سلام", "Das Erste HD", "قناة بي بي سي",
                                            "Télé Monte-Carlo"};
    std::vector<Bytes> expected;
    std::vector<std::string> readBack;  // a lam-alef reads back as its ligature
    for (const std::string& name : names) {
        bool ok = false;
        expected.push_back(Encoded(name, 60, ok));
        readBack.push_back(Decoded(expected.back()));
    }
    std::vector<int> failures(names.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < names.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                Bytes field(60, 0);
                std::string text;
                if (!EncodeName(field.data(), names[t], 60) || field != expected[t] ||
                    !DecodeName(text, field.data(), 60) || text != readBack[t]) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(names.size(), 0));
}

TEST(FoldLetterCase, FoldsEveryCapitalToItsOwnSmallLetter) {
    const std::pair<char32_t, char32_t> kCases[] = {
        {U'A', U'a'}, {U'Ö', U'ö'}, {U'×', U'×'}, {U'Ā', U'ā'}, {U'ā', U'ā'},
        {U'Ķ', U'ķ'}, {U'İ', U'İ'}, {U'ı', U'ı'}, {U'ĸ', U'ĸ'}, {U'Ĺ', U'ĺ'},
        {U'Ň', U'ň'}, {U'ň', U'ň'}, {U'ŉ', U'ŉ'}, {U'Ŋ', U'ŋ'}, {U'Ŷ', U'ŷ'},
        {U'Ÿ', U'ÿ'}, {U'ÿ', U'ÿ'}, {U'Ź', U'ź'}, {U'Ž', U'ž'}, {U'ž', U'ž'},
        {U'ſ', U'ſ'}, {U'Ω', U'ω'}, {U'Ё', U'ё'}, {U'Я', U'я'}, {U'ƀ', U'ƀ'},
    };
    for (const auto& [capital, small] : kCases)
        EXPECT_EQ(uint32_t(FoldLetterCase(capital)), uint32_t(small)) << uint32_t(capital);
    // Latin Extended-A: every capital folds to a small letter that folds to itself.
    for (char32_t c = 0x100; c <= 0x17F; ++c)
        EXPECT_EQ(FoldLetterCase(FoldLetterCase(c)), FoldLetterCase(c)) << uint32_t(c);
}

}  // namespace
}  // namespace cf
