/*
 * Tests crash recovery. An editor writes a snapshot of its database (nodes, favourite groups and
 * further user data) into a folder as numbered copy files, a side file naming them, and a lock.
 * Other editors list a copy as dead only once its writer's process has ended, then load or discard
 * it. EndedEditor forks a child that writes a copy and then exits through _exit, so it leaves its
 * files as a crashed editor would. The tests also cover side-file parsing, the folder's location,
 * when writes are scheduled, and the background writer.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "ByteIo.h"
#include "DatabaseBuilders.h"
#include "DefaultDatabaseFile.h"
#include "Profile.h"
#include "Prompter.h"
#include "RecoverySchedule.h"
#include "RecoveryStore.h"
#include "RecoveryWriter.h"
#include "TestSchemas.h"

using namespace cf;
using namespace cf::test;

namespace {

using Bytes = std::vector<uint8_t>;

// A database of the bundled template, edited: a program deleted in the
// middle, one appended, a satellite renamed.
struct EditedList {
    // Deletes a program in the middle, appends one and renames a satellite, so a copy must carry
    // gaps in slot use as well as edited fields.
    EditedList() : db(BundledSchema(), prompter) {
        FillDatabase(db, 2, 2, 3);
        db.DeleteNode(kProgNode, 4);
        const auto added = db.NewNode(kProgNode);
        // The appended program gets satellite and TP 1, and 77 in the field whose index is held in
        // satId.
        const int satId = db.ProgIdFieldIndex();
        EXPECT_TRUE(added && satId >= 0);
        db.SetNodeData(kProgNode, added->slot, db.SatIdFieldIndex(kProgNode), "1");
        db.SetNodeData(kProgNode, added->slot, db.TpIdFieldIndex(kProgNode), "1");
        db.SetNodeData(kProgNode, added->slot, satId, "77");
        db.SetNodeData(kSatNode, 1, db.SatNameFieldIndex(), "Xy");  // as long as before
    }
    RecordingPrompter prompter;
    ChannelDatabase db;
};

// Runs body in a child process that then ends without any clean-up, as a
// crashed or killed editor does. Until release() is called the child stays
// alive (holding what it locked).
class EndedEditor {
public:
    template <class Body>
    explicit EndedEditor(Body body) {
        // ready carries the body's result to the parent. release keeps the child waiting until the
        // parent closes the write end, which gives the child's read an end of file.
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // The body runs on the child's forked copy of memory, so nothing it builds reaches the
            // parent.
            char ok = body() ? 'y' : 'n';
            (void)!::write(ready[1], &ok, 1);
            (void)!::read(release[0], &ok, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char ok = 0;
        // Blocks until the child has run the body.
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        m_ok = ok == 'y';
    }
    ~EndedEditor() { End(); }
    bool Ok() const { return m_ok; }
    // Closing release lets the child exit, and waitpid reaps it. m_pid set to -1 makes a second
    // call, such as the destructor's, do nothing.
    void End() {
        if (m_pid <= 0) return;
        ::close(m_release);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_ok = false;
};

// A child that writes a copy of db for path and ends.
bool WriteCopyAndEnd(const std::string& dir, const ChannelDatabase& db, const std::string& path,
                     int64_t when) {
    // When this function returns, the editor's destructor ends the child. The copy is therefore
    // already dead when callers read it.
    EndedEditor editor([&] {
        // Never destroyed: the child ends with its copy in place.
        auto* store = new RecoveryStore(dir);
        SilentPrompter silent;
        RecoveryFiles files;
        const RecoverySnapshot snapshot = TakeRecoverySnapshot(db, path, "udf");
        return BuildRecoveryFiles(snapshot, silent, files) &&
               store->Write(files, path, "udf", when);
    });
    return editor.Ok();
}

struct UserDataCase {
    const char* name;
    bool favorites;
    bool further;
};

class RecoveryCopyRoundTrip : public ::testing::TestWithParam<UserDataCase> {};

TEST_P(RecoveryCopyRoundTrip, ReadsBackEqualToTheEditedDatabase) {
    TempDir dir;
    EditedList src;
    if (GetParam().favorites) {
        MemoryProfile profile;
        // Names group 3 "News" through the profile, which the round trip checks after loading.
        profile.set(kFavorGroupSection, "FavGroup3", "News");
        src.db.CreateDefaultFavoriteGroups(profile);
        src.db.FavoriteGroups()->names[7] = "Sport";
    }
    // Two further user-data items that the copy must keep byte for byte.
    const Bytes further =
        ChainBytes({UserDataItemBytes(9, {1, 2, 3}), UserDataItemBytes(8, Bytes(40, 7))});
    if (GetParam().further) src.db.UserData() = {true, further};
    // The path has spaces, a percent sequence, a newline and a non-ASCII letter, and the side file
    // must give it back unchanged.
    const std::string original = "/lists/my list %0A\nä.udf";
    ASSERT_TRUE(WriteCopyAndEnd(dir.Path(""), src.db, original, 1797000000));

    RecoveryStore store(dir.Path(""));
    std::vector<RecoveryCopy> copies = store.DeadCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Info().originalPath, original);
    EXPECT_EQ(copies[0].Info().kind, "udf");
    EXPECT_EQ(copies[0].Info().writtenAt, 1797000000);

    EditedList dst;  // already holding other nodes: the copy replaces them
    ASSERT_TRUE(copies[0].Load(dst.db)) << ::testing::PrintToString(dst.prompter.messages());
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
    EXPECT_EQ(dst.db.FavoriteGroups().has_value(), GetParam().favorites);
    if (GetParam().favorites) {
        EXPECT_EQ(dst.db.FavoriteGroups()->names.size(), 32u);
        for (size_t g = 0; g < 32; ++g)
            EXPECT_EQ(dst.db.FavoriteGroups()->Name(g), src.db.FavoriteGroups()->Name(g)) << g;
        EXPECT_EQ(dst.db.FavoriteGroups()->Name(3), "News");
    }
    EXPECT_EQ(dst.db.UserData().present, GetParam().further);
    if (GetParam().further) {
        EXPECT_EQ(dst.db.UserData().bytes, further);
    }
}

INSTANTIATE_TEST_SUITE_P(UserData, RecoveryCopyRoundTrip,
                         ::testing::Values(UserDataCase{"GroupsAndFurtherItems", true, true},
                                           UserDataCase{"GroupsOnly", true, false},
                                           UserDataCase{"FurtherItemsWithoutGroups", false, true},
                                           UserDataCase{"Neither", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecoveryStore, ALargeListBeyondWhatADdfHoldsIsKept) {
    TempDir dir;
    EditedList src;
    FillDatabase(src.db, 20, 20, 60);  // 24,000 programs more
    Bytes block, compressed;
    ASSERT_TRUE(PackDefaultBlock(src.db, block));
    SilentPrompter silent;
    // Packing succeeds, but the block is too long to compress for a ".ddf". The recovery copy is
    // written and loaded in full all the same.
    ASSERT_FALSE(CompressDefaultBlock(silent, block, compressed));  // too long for a ".ddf"
    ASSERT_TRUE(WriteCopyAndEnd(dir.Path(""), src.db, "/big.ddf", 1));
    RecoveryStore store(dir.Path(""));
    auto copies = store.DeadCopies();
    ASSERT_EQ(copies.size(), 1u);
    EditedList dst;
    ASSERT_TRUE(copies[0].Load(dst.db));
    EXPECT_EQ(AllNodeBytes(dst.db), AllNodeBytes(src.db));
}

TEST(RecoveryStore, ACopyOfARunningEditorIsNeitherOfferedNorTaken) {
    TempDir dir;
    EditedList src;
    EndedEditor running([&] {
        auto* store = new RecoveryStore(dir.Path(""));  // never destroyed, as above
        SilentPrompter silent;
        RecoveryFiles files;
        return BuildRecoveryFiles(TakeRecoverySnapshot(src.db, "/a.udf", "udf"), silent, files) &&
               store->Write(files, "/a.udf", "udf", 5);
    });
    ASSERT_TRUE(running.Ok());
    const std::set<std::string> files = FileNamesIn(dir.Path(""));
    // The child is still alive and holds the lock, so the listing below must neither offer the
    // copy nor delete any file.
    EXPECT_EQ(files.size(), 3u);  // side file, lock, snapshot (no user data)

    RecoveryStore other(dir.Path(""));
    EXPECT_TRUE(other.DeadCopies().empty());
    EXPECT_EQ(FileNamesIn(dir.Path("")), files);

    running.End();
    std::vector<RecoveryCopy> copies = other.DeadCopies();
    ASSERT_EQ(copies.size(), 1u);
    // While one editor holds the copy (its offer is up), a third one does not see it.
    RecoveryStore third(dir.Path(""));
    // The copy is still held through other's copies vector, so a third store does not offer it.
    EXPECT_TRUE(third.DeadCopies().empty());
    // Clearing the vector ends the offer without discarding, so the third store sees the copy
    // again.
    copies.clear();  // "Later": the copy stays and is offered again
    copies = third.DeadCopies();
    ASSERT_EQ(copies.size(), 1u);
    // Discard removes the dead editor's files, lock included.
    copies[0].Discard();
    EXPECT_TRUE(FileNamesIn(dir.Path("")).empty());
}

TEST(RecoveryStore, ANewCopyReplacesTheOldOneAndDeleteRemovesIt) {
    TempDir dir;
    EditedList src;
    RecoveryStore store(dir.Path(""));
    SilentPrompter silent;
    RecoveryFiles files;
    ASSERT_TRUE(BuildRecoveryFiles(TakeRecoverySnapshot(src.db, "/a.ddf", "ddf"), silent, files));
    // A second Write for the same path replaces the first copy. Its files are numbered 2, and a
    // .udc file appears once favourite groups exist.
    ASSERT_TRUE(store.Write(files, "/a.ddf", "ddf", 1));
    src.db.CreateDefaultFavoriteGroups(MemoryProfile{});
    ASSERT_TRUE(BuildRecoveryFiles(TakeRecoverySnapshot(src.db, "/a.ddf", "ddf"), silent, files));
    ASSERT_TRUE(store.Write(files, "/a.ddf", "ddf", 2));
    const std::string base = store.Base();
    // The base name starts with this process's id, followed by '-'.
    EXPECT_EQ(std::to_string(::getpid()), base.substr(0, base.find('-')));
    EXPECT_EQ(FileNamesIn(dir.Path("")), (std::set<std::string>{base + ".info", base + ".lock",
                                                                base + ".2.ddd", base + ".2.udc"}));
    // Delete removes the copy but keeps this living editor's lock.
    store.Delete();
    EXPECT_EQ(FileNamesIn(dir.Path("")), std::set<std::string>{base + ".lock"});
    EXPECT_FALSE(store.HasCopy());
}

TEST(RecoveryStore, LeftoversOfAnEditorThatNeverCompletedACopyAreCleared) {
    TempDir dir;
    // A lock and a snapshot with no side file are cleared as an unfinished copy.
    ASSERT_TRUE(WriteBytes(dir.Path("99-1.lock"), {}));
    ASSERT_TRUE(WriteBytes(dir.Path("99-1.1.ddd"), {1, 2}));
    // A side file this editor cannot read is left for whoever wrote it.
    ASSERT_TRUE(WriteBytes(dir.Path("98-1.info"), {'x'}));
    RecoveryStore store(dir.Path(""));
    EXPECT_TRUE(store.DeadCopies().empty());
    // The unreadable side file stays, and a 98-1.lock the test never wrote is now there as well.
    EXPECT_EQ(FileNamesIn(dir.Path("")), (std::set<std::string>{"98-1.info", "98-1.lock"}));
}

TEST(RecoveryStore, ASnapshotThatCannotBeReadFailsTheLoadWithAMessage) {
    TempDir dir;
    RecoveryInfo info{"/a.udf", "udf", 3, "7-1.1.ddd", ""};
    const std::string text = FormatRecoveryInfo(info);
    ASSERT_TRUE(WriteBytes(dir.Path("7-1.info"), Bytes(text.begin(), text.end())));
    // The side file names this snapshot, but its bytes are not a readable snapshot.
    ASSERT_TRUE(WriteBytes(dir.Path("7-1.1.ddd"), {0xF0, 0x0F, 0xF0, 0x0F, 9, 0}));
    RecoveryStore store(dir.Path(""));
    auto copies = store.DeadCopies();
    ASSERT_EQ(copies.size(), 1u);
    EditedList dst;
    EXPECT_FALSE(copies[0].Load(dst.db));
    EXPECT_FALSE(dst.prompter.messages().empty());
    // dst held nodes before, so a failed load leaves the database empty rather than half replaced.
    EXPECT_EQ(dst.db.LiveNodeCount(), 0);
}

// The header must carry version 1, and path, kind and snapshot are required. A snapshot or
// user-data name holding ".." or a '/' is refused.
TEST(RecoveryInfo, RefusesWhatDoesNotNameACopyInsideTheFolder) {
    RecoveryInfo info;
    EXPECT_TRUE(
        ParseRecoveryInfo("ChanForge recovery 1\npath=/a\nkind=udf\nsnapshot=x.ddd\n", info));
    EXPECT_FALSE(
        ParseRecoveryInfo("ChanForge recovery 1\npath=/a\nkind=udf\nsnapshot=../x.ddd\n", info));
    EXPECT_FALSE(ParseRecoveryInfo(
        "ChanForge recovery 1\npath=/a\nkind=udf\nsnapshot=x\nuserdata=a/b\n", info));
    EXPECT_FALSE(ParseRecoveryInfo("ChanForge recovery 1\nkind=udf\nsnapshot=x.ddd\n", info));
    EXPECT_FALSE(
        ParseRecoveryInfo("ChanForge recovery 2\npath=/a\nkind=udf\nsnapshot=x.ddd\n", info));
}

TEST(RecoveryStore, FolderFollowsTheXdgStateHome) {
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string state = savedState ? savedState : "";
    ::setenv("HOME", "/home/u", 1);
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    // An absolute XDG_STATE_HOME is used. A relative one is ignored, just like an unset one, and
    // the folder falls back to HOME/.local/state.
    EXPECT_EQ(DefaultRecoveryDir(), "/var/state/ChanForge/recovery");
    ::setenv("XDG_STATE_HOME", "relative", 1);
    EXPECT_EQ(DefaultRecoveryDir(), "/home/u/.local/state/ChanForge/recovery");
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultRecoveryDir(), "/home/u/.local/state/ChanForge/recovery");
    if (savedState) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

TEST(RecoverySchedule, WritesWhenEditsSettleAndAtLeastEveryHalfMinute) {
    RecoverySchedule schedule;
    EXPECT_FALSE(schedule.Due());
    schedule.Edited(1000);
    schedule.Edited(2500);
    // A write is due kSettleMs after the latest of the edits so far.
    EXPECT_EQ(*schedule.Due(), 2500 + RecoverySchedule::kSettleMs);
    // Edits that never pause: due half a minute after the first one.
    for (int64_t t = 2500; t < 60000; t += 1000) schedule.Edited(t);
    EXPECT_EQ(*schedule.Due(), 1000 + RecoverySchedule::kLongestDelayMs);
    schedule.Clear();
    EXPECT_FALSE(schedule.Due());
}

TEST(RecoveryWriter, DiscardDropsAWaitingSnapshotAndDeletesTheCopy) {
    TempDir dir;
    EditedList src;
    RecoveryStore store(dir.Path(""));
    RecoveryWriter writer(store);
    int done = 0;
    // Counts only the writes that succeed.
    writer.SetDoneHandler([&](bool ok) { done += ok; });
    writer.Post(TakeRecoverySnapshot(src.db, "/a.udf", "udf"), 1);
    writer.WaitIdle();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(store.HasCopy());
    writer.Post(TakeRecoverySnapshot(src.db, "/a.udf", "udf"), 2);
    // Discard drops the waiting second snapshot and deletes the first copy, leaving only the lock.
    writer.Discard();
    EXPECT_FALSE(store.HasCopy());
    EXPECT_EQ(FileNamesIn(dir.Path("")), std::set<std::string>{store.Base() + ".lock"});
}

}  // namespace
