/*
 * Checks the read-back helpers used after a burn. FirstDifference compares what was sent with what
 * was read. SentChunks turns a DownloadPlan into the chunks to read back at their flash addresses.
 * VerifyFailureMessage turns a failed BurnCheck into the text shown to the user. The chunk test
 * builds its plan from TestFlash's own chunk table, so the expected addresses come from that
 * image's chain.
 */
#include <gtest/gtest.h>

#include "BurnVerify.h"
#include "TransferTestSupport.h"

namespace cf::test {
namespace {

// A length mismatch counts as a difference at the shorter length. Against sent {1,2,3,4}, a read
// of {1,2} gives 2, a five-byte read gives 4 and an empty read gives 0.
TEST(BurnVerify, FirstDifferenceFindsTheFirstByteOrTheShorterEnd) {
    const std::vector<uint8_t> sent = {1, 2, 3, 4};
    const struct {
        std::vector<uint8_t> read;
        std::optional<uint64_t> expected;
    } cases[] = {
        {{1, 2, 3, 4}, std::nullopt},
        {{0, 2, 3, 4}, 0},
        {{1, 2, 3, 5}, 3},
        {{1, 2, 9, 9}, 2},
        {{1, 2}, 2},           // the receiver sent less
        {{1, 2, 3, 4, 0}, 4},  // or more
        {{}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.read));
        EXPECT_EQ(FirstDifference(sent, c.read), c.expected);
    }
    // Two empty buffers hold no difference, so there is no offset to report.
    EXPECT_EQ(FirstDifference({}, {}), std::nullopt);
}

// A sent chunk lies where the receiver's chain puts it, at the size sent.
TEST(BurnVerify, SentChunksLieAtTheSumOfTheDistancesBeforeThem) {
    const std::vector<uint8_t> flash = TestFlash();
    const ChunkSpan def = SpanOf(flash, kDefaultDatabaseChunkId);
    const ChunkSpan user = SpanOf(flash, kUserDatabaseChunkId);
    ChunkTable table;
    size_t pos = 0;
    // Each record is read from a 16-byte big-endian header: id at byte 0, length at 4, and next
    // (the distance to the following chunk) at 8. A next of 0 ends the chain, and the walk also
    // stops when no full header is left or the table is full.
    while (pos + 16 <= flash.size() && table.count < ChunkTable::kMaxChunks) {
        ChunkInfo& info = table.records[table.count++];
        info.id = LoadU32be(&flash[pos]);
        info.length = LoadU32be(&flash[pos + 4]);
        info.next = LoadU32be(&flash[pos + 8]);
        if (info.next == 0) break;
        pos += info.next;
    }
    DownloadPlan plan = PlanFromChunkTable(table);
    // A plan in which no chunk is replaced has nothing to read back.
    EXPECT_TRUE(SentChunks(plan).empty());
    plan.chunks[size_t(plan.userIndex)].replaced = true;
    // The user chunk is filled to length + 16 bytes and the default chunk to its next distance,
    // the sizes a receiver's chunk is taken to have.
    plan.chunks[size_t(plan.userIndex)].data.assign(user.length + 16, 0xAA);
    plan.chunks[size_t(plan.defaultIndex)].replaced = true;
    plan.chunks[size_t(plan.defaultIndex)].data.assign(def.next, 0x55);
    const std::vector<SentChunk> sent = SentChunks(plan);
    // The default chunk comes first even though the user chunk was marked first.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].area, DatabaseArea::Default);
    EXPECT_EQ(sent[0].address, def.offset);
    EXPECT_EQ(sent[0].bytes.size(), def.next);
    EXPECT_EQ(sent[1].area, DatabaseArea::User);
    EXPECT_EQ(sent[1].address, user.offset);
    // Equal data pointers show that the sent chunk points into the plan's own buffer, so the plan
    // must outlive the returned list.
    EXPECT_EQ(sent[1].bytes.data(), plan.chunks[size_t(plan.userIndex)].data.data());
}

TEST(BurnVerify, TheMessageNamesEachDatabaseItsOffsetAndItsBackup) {
    ScriptedUi ui;
    BurnCheck check;
    check.result = BurnCheck::Result::Differs;
    // Each difference is area, offset in the chunk and flash address. Byte 0x1F at 0x801F places
    // the default chunk at 0x8000.
    check.differences = {{DatabaseArea::Default, 0x1F, 0x801F}, {DatabaseArea::User, 0, 0x18000}};
    const std::string backup = "/b/2026-12-13_10-15-42_user.udf";
    // Only a user backup is passed, so the default line says none was made. Chunk offsets print
    // unpadded and flash addresses as eight hex digits.
    EXPECT_EQ(VerifyFailureMessage(check, {backup}, ui),
              "Verifying failed: the receiver's flash does not hold what was sent.\n"
              "The default database differs from what was sent at byte 0x1F of its chunk (flash "
              "address 0x0000801F).\n"
              "No backup of the default database was made before the download.\n"
              "The user database differs from what was sent at byte 0x0 of its chunk (flash "
              "address 0x00018000).\n"
              "The backup made before the download is " +
                  backup +
                  ": restore it with Process > Restore Backup\u2026\n"
                  "The receiver was not restarted; its command line still waits.");

    BurnCheck unread;
    unread.result = BurnCheck::Result::NotRead;
    unread.unread = DatabaseArea::Default;
    // The receiver's reason appears in parentheses after the area that could not be read back.
    unread.reason = "Time out when read data!";
    EXPECT_EQ(VerifyFailureMessage(unread, {"/b/x_default.ddf"}, ui),
              "Verifying failed: the burned default database could not be read back (Time out "
              "when read data!).\n"
              "The backup made before the download is /b/x_default.ddf: restore it with "
              "Process > Restore Backup\u2026\n"
              "The receiver was not restarted; its command line still waits.");
}

}  // namespace
}  // namespace cf::test
