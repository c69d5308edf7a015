#include <gtest/gtest.h>

#include "EditorFixture.h"

namespace cf {
namespace {

using test::Editor;
using test::Snapshot;
using test::Take;

// One step that deletes the first program of the list.
bool DeleteFirst(Editor& e) { return e.listCommands.Delete({0}).modified; }

class EditStackTest : public ::testing::Test {
protected:
    EditStackTest() { e.Show({0}); }
    Editor e;
};

TEST_F(EditStackTest, KeepsAtMostTheLimitDroppingTheOldest) {
    e.stack.SetLimit(3);
    std::vector<Snapshot> states{Take(e)};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(DeleteFirst(e));
        states.push_back(Take(e));
    }
    EXPECT_EQ(e.stack.Count(), 3u);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(e.stack.Undo());
    EXPECT_FALSE(e.stack.CanUndo());
    EXPECT_TRUE(Take(e) == states[2]);
    EXPECT_EQ(kDefaultUndoLimit, 1000u);
}

TEST_F(EditStackTest, ALowerLimitKeepsTheDoneStepsAndDropsTheOldest) {
    std::vector<Snapshot> states{Take(e)};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(DeleteFirst(e));
        states.push_back(Take(e));
    }
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(e.stack.Undo());
    e.stack.SetLimit(3);  // 2 done, 3 undone: the farthest undone one goes
    EXPECT_EQ(e.stack.Count(), 3u);
    EXPECT_EQ(e.stack.Index(), 2u);
    while (e.stack.Undo()) {
    }
    EXPECT_TRUE(Take(e) == states[0]);
    while (e.stack.Redo()) {
    }
    EXPECT_TRUE(Take(e) == states[3]);
    ASSERT_TRUE(e.stack.Undo());
    e.stack.SetLimit(1);  // the undone step, then the oldest done one
    EXPECT_EQ(e.stack.Count(), 1u);
    EXPECT_EQ(e.stack.Index(), 1u);
    ASSERT_TRUE(e.stack.Undo());
    EXPECT_TRUE(Take(e) == states[1]);
    EXPECT_FALSE(e.stack.CanUndo());
}

TEST_F(EditStackTest, UndoingBackToTheSavedStateMakesItCleanAgain) {
    int changes = 0;
    e.stack.SetChangedHandler([&] { ++changes; });
    EXPECT_TRUE(e.stack.IsClean());
    ASSERT_TRUE(DeleteFirst(e));
    EXPECT_FALSE(e.stack.IsClean());
    e.stack.Undo();
    EXPECT_TRUE(e.stack.IsClean());
    e.stack.Redo();
    e.stack.SetClean();  // saved after the delete
    EXPECT_TRUE(e.stack.IsClean());
    e.stack.Undo();
    EXPECT_FALSE(e.stack.IsClean());
    e.stack.Redo();
    EXPECT_TRUE(e.stack.IsClean());
    EXPECT_EQ(changes, 6);

    // A new step after undoing past the save: the saved state is gone.
    e.stack.Undo();
    ASSERT_TRUE(e.listCommands.MoveDown({0}).modified);
    e.stack.Undo();
    EXPECT_FALSE(e.stack.IsClean());
    EXPECT_FALSE(e.stack.CanUndo());

    e.stack.Clear();
    EXPECT_TRUE(e.stack.IsClean());
    EXPECT_EQ(e.stack.Count(), 0u);
    EXPECT_EQ(e.stack.UndoText(), "");
}

TEST_F(EditStackTest, TheCapDropsACleanStateItCanNoLongerReach) {
    e.stack.SetLimit(2);
    ASSERT_TRUE(DeleteFirst(e));
    e.stack.SetClean();
    ASSERT_TRUE(DeleteFirst(e));
    ASSERT_TRUE(DeleteFirst(e));  // drops the step before the saved state
    ASSERT_TRUE(DeleteFirst(e));  // drops the saved state itself
    while (e.stack.Undo()) EXPECT_FALSE(e.stack.IsClean());
}

TEST_F(EditStackTest, AnEditThatFailsIsTakenBackAndRecordsNothing) {
    const Snapshot before = Take(e);
    EXPECT_FALSE(e.stack.Execute("Failed", [&] {
        e.db.DeleteNode(kProgNode, 2);
        e.db.DeleteNode(kTpNode, 0);
        e.Set(kProgNode, 3, "Service Name", "Half done");
        return false;
    }));
    EXPECT_EQ(e.stack.Count(), 0u);
    EXPECT_TRUE(Take(e) == before);
    // Nothing changed: nothing to record either.
    EXPECT_FALSE(e.stack.Execute("Nothing", [] { return true; }));
    EXPECT_FALSE(e.listCommands.MoveUp({0}).modified);
    EXPECT_EQ(e.stack.Count(), 0u);
}

TEST_F(EditStackTest, NestedStepsBecomeOne) {
    ASSERT_TRUE(e.stack.Execute("Tidy", [&] {
        e.listCommands.Delete({0});
        e.listCommands.MoveToBottom({0});
        return true;
    }));
    EXPECT_EQ(e.stack.Count(), 1u);
    EXPECT_EQ(e.stack.UndoText(), "Tidy");
}

TEST_F(EditStackTest, ADeletionKeepsWhatChangedNotTheBuffer) {
    ASSERT_TRUE(e.listCommands.Delete({0, 1, 2}).modified);
    // Three slot entries and the step's bookkeeping, far below one record copy per slot.
    EXPECT_LT(e.stack.MemoryUsage(), 2048u);
}

TEST_F(EditStackTest, UndoBringsBackTheSelectionAndTheListNode) {
    e.Show({0, 0, 0, 1});
    e.hooks.SetSelectedRows({1, 2}, 1);
    const Snapshot before = Take(e);
    e.listCommands.Delete({1, 2});
    e.Show({1, 0});  // the user looks elsewhere, then undoes
    e.stack.Undo();
    EXPECT_TRUE(Take(e) == before);
    EXPECT_EQ(e.hooks.SelectedRows(), (std::vector<int>{1, 2}));
    e.stack.Redo();  // back to where the undo was asked
    EXPECT_EQ(e.hooks.Capture().listNode, (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace cf
