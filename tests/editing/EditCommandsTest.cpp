/*
 * Runs every undoable edit through one check: list commands, tree commands and a raw database
 * edit. Each edit must record exactly one step under the expected name and change the snapshot.
 * Undo must then restore the snapshot exactly, redo must reproduce the edited one, and a second
 * undo must restore it again. Each EditCase names the tree path to show, the rows selected
 * beforehand and a lambda that performs the edit. Dialog edits run inside the command's callback
 * through helpers that fill a form, validate it and store it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "EditorFixture.h"
#include "FavoriteGroupEditor.h"
#include "ProgramInfo.h"
#include "SatelliteInfo.h"
#include "TpInfo.h"

namespace cf {
namespace {

using test::Editor;
using test::Snapshot;

// Paths of the tree: All Services, the satellite root, satellites, TPs, groups.
const std::vector<int> kAll = {0};
// Paths are child indices from the top level. kSat0 and kSat1 are the first two satellites under
// the satellite root, and kTp01 is the second TP of the first satellite. The group paths are
// children of the second top-level item.
const std::vector<int> kSat0 = {0, 0, 0};
const std::vector<int> kSat1 = {0, 0, 1};
const std::vector<int> kTp01 = {0, 0, 0, 1};
const std::vector<int> kGroup1 = {1, 0};
const std::vector<int> kGroup3 = {1, 2};

struct EditCase {
    const char* step;                // the step's expected name
    std::vector<int> show;           // the item whose programs the list shows
    std::vector<int> selectedRows;   // the rows selected before the edit
    std::function<void(Editor&)> edit;
};

// Lets gtest print a case by its step name instead of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.step; }

// Sets the video and PCR PIDs to 100 and three audio PIDs. It returns true only if validation
// passes and the store succeeds, and that result goes back to the command that runs it.
bool EditProgram(Editor& e, ProgramInfoMode mode, const ProgramTarget& target, const char* name) {
    ProgramInfo info(e.db, mode, *target.node, target.position, e.list.Filter());
    ProgramForm form = info.Initial();
    form.name = name;
    form.videoPid = form.pcrPid = "100";
    form.audioPid = {"101", "102", "103"};
    return info.Validate(form).ok && info.Store(form);
}

bool EditSatellite(Editor& e, NodeDialogMode mode, NavNode& node, const char* name) {
    SatelliteInfo info(e.db, mode, node);
    SatelliteForm form = info.Open();
    form.name = name;
    return info.Validate(form).ok && info.Store(form);
}

// Uses a fixed symbol rate of 27500 and polarization 1. The frequencies the cases pass are inside
// the accepted 3000 to 13450 range.
bool EditTp(Editor& e, NodeDialogMode mode, NavNode& node, int ordinal, const char* frequency) {
    TpInfo info(e.db, mode, node, ordinal);
    TpForm form = info.Open();
    form.frequency = frequency;
    form.symbolRate = "27500";
    form.polarization = 1;
    return info.Validate(form).ok && info.Store(form);
}

// Callers run only after Show, so the tree has a selected item to dereference.
NavItem& Selected(Editor& e) { return *e.nav.SelectedItem(); }

// What the tree widget does with a tree command's result.
void Follow(Editor& e, const NavEditResult& result) {
    // Showing the item the command asks to select puts that selection, and the list that goes with
    // it, into the snapshot.
    if (result.select) e.Show(ItemPath(result.select));
}

// Two cases share the step name "Move 2 Channels", one from MoveChannel and one from Drop. The
// test name generator appends the index to keep them apart.
const EditCase kCases[] = {
    {"Edit Channel", kTp01, {1},
     [](Editor& e) {
         auto target = e.list.PrepareEditChannel(1);
         e.listCommands.EditChannel(*target, [&] { return EditProgram(e, ProgramInfoMode::Edit, *target, "Edited"); });
     }},
    {"Insert Channel", kTp01, {2},
     [](Editor& e) {
         auto target = e.list.PrepareInsertChannel(2);
         e.listCommands.InsertChannel(*target, [&] { return EditProgram(e, ProgramInfoMode::Insert, *target, "New"); });
         // The list shows a new program at its insert position until the node
         // is listed again; the view keeps it at its end, as a redo lists it.
         e.Show(kTp01);
     }},
    {"Delete Channel", kAll, {3}, [](Editor& e) { e.listCommands.Delete({3}); }},
    {"Delete 3 Channels", kAll, {0, 5, 9}, [](Editor& e) { e.listCommands.Delete({9, 0, 5}); }},
    {"Move Up", kTp01, {1, 3}, [](Editor& e) { e.listCommands.MoveUp({1, 3}); }},
    {"Move Down", kAll, {0, 1, 7}, [](Editor& e) { e.listCommands.MoveDown({0, 1, 7}); }},
    {"Move to Top", kAll, {4, 7, 20}, [](Editor& e) { e.listCommands.MoveToTop({4, 7, 20}); }},
    {"Move to Bottom", kSat1, {0, 2}, [](Editor& e) { e.listCommands.MoveToBottom({0, 2}); }},
    {"Move Channel", kAll, {6}, [](Editor& e) { e.listCommands.MoveChannel({6}, 2); }},
    {"Move 2 Channels", kAll, {6, 8}, [](Editor& e) { e.listCommands.MoveChannel({6, 8}, 12); }},
    {"Switch Channel", kTp01, {1}, [](Editor& e) { e.listCommands.SwitchChannel(1, 4); }},
    {"Move 2 Channels", kAll, {2, 3}, [](Editor& e) { e.listCommands.Drop({2, 3}, 10); }},
    {"Sort by Name", kAll, {}, [](Editor& e) { e.listCommands.Sort({}, {SortField::Name, false, {}}); }},
    {"Sort by Service ID", kSat0, {1, 4, 6, 9},
     [](Editor& e) { e.listCommands.Sort({1, 4, 6, 9}, {SortField::ServiceId, false, {}}); }},
    {"Sort by TP Frequency", kAll, {},
     [](Editor& e) { e.listCommands.Sort({}, {SortField::TpFrequency, false, {}}); }},
    {"Sort by Name (Descending)", kTp01, {0, 2, 3},
     [](Editor& e) { e.listCommands.Sort({0, 2, 3}, {SortField::Name, true, {}}); }},
    {"Add to Group 4", kAll, {0, 1, 2},
     [](Editor& e) { e.listCommands.AddToGroup({0, 1, 2}, *e.Item({1, 3})->node()); }},
    {"Edit Group", kGroup3, {},
     [](Editor& e) {
         // The group node is the one the list shows for kGroup3. Rows 0 to 3 are made members
         // inside the command's callback.
         NavNode& group = *e.list.SelectedGroupNode();
         e.listCommands.EditGroup(group, [&] {
             FavoriteGroupEditor editor(e.db, group);
             editor.SetMember({0, 1, 2, 3}, true);
             return editor.Store();
         });
     }},
    {"Remove 2 Items", kGroup1, {0, 2}, [](Editor& e) { e.listCommands.RemoveItem({0, 2}); }},
    {"Rename Group", kGroup1, {}, [](Editor& e) { e.listCommands.RenameGroup("Sports"); }},
    {"Edit Satellite", kSat1, {},
     [](Editor& e) {
         NavItem& item = Selected(e);
         e.navCommands.Edit(item, [&] { return EditSatellite(e, NodeDialogMode::Edit, *item.node(), "Renamed"); });
     }},
    {"Add Satellite", {0, 0}, {},
     [](Editor& e) {
         // The node pointer is read before the request is moved into AddInformation, so the
         // callback never reads the moved-from request.
         auto request = e.nav.PrepareAddInformation(Selected(e));
         NavNode& node = *request->node;
         e.navCommands.AddInformation(std::move(*request), [&] { return EditSatellite(e, NodeDialogMode::Add, node, "Added"); });
     }},
    {"Delete Satellite", kSat0, {},
     [](Editor& e) {
         // Answers the delete confirmation in advance, so the deletion goes ahead.
         e.prompter.queueAnswer(Answer::Yes);
         Follow(e, e.navCommands.DeleteInformation(Selected(e)));
     }},
    {"Edit TP", kTp01, {},
     [](Editor& e) {
         NavItem& item = Selected(e);
         e.navCommands.Edit(item, [&] { return EditTp(e, NodeDialogMode::Edit, *item.node(), 0, "11111"); });
     }},
    {"Add TP", kSat1, {},
     [](Editor& e) {
         auto request = e.nav.PrepareAddInformation(Selected(e));
         NavNode& node = *request->node;
         // The ordinal is copied out before the move for the same reason as the node.
         const int ordinal = request->ordinal;
         e.navCommands.AddInformation(std::move(*request), [&] { return EditTp(e, NodeDialogMode::Add, node, ordinal, "10777"); });
     }},
    {"Delete TP", kTp01, {},
     [](Editor& e) {
         e.prompter.queueAnswer(Answer::Yes);
         Follow(e, e.navCommands.DeleteInformation(Selected(e)));
     }},
    {"Move Satellite Down", kSat0, {}, [](Editor& e) { Follow(e, e.navCommands.MoveDown(Selected(e))); }},
    {"Move TP Up", kTp01, {}, [](Editor& e) { Follow(e, e.navCommands.MoveUp(Selected(e))); }},
    {"Merge", kAll, {1},
     [](Editor& e) {
         // Any core edit of the whole database is one step too.
         e.stack.Execute("Merge", [&] {
             // Copies the first three program records byte for byte into new nodes. It then
             // deletes program 4 and TP 2, renames group 1 and rebuilds the tree. Execute records
             // all of this as one step named "Merge".
             for (int i = 0; i < 3; ++i) {
                 auto node = e.db.NewNode(kProgNode);
                 std::memcpy(node->node, e.db.NodeAddress(kProgNode, i), e.db.NodeSize(kProgNode));
             }
             e.db.DeleteNode(kProgNode, 4);
             e.db.DeleteNode(kTpNode, 2);
             e.db.FavoriteGroups()->names[1] = std::string("Merged").append(12, '\0');
             e.nav.BuildNavigatorTree();
             e.Show(kAll);
             return true;
         });
     }},
};

class EditCommandTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditCommandTest, UndoRestoresExactlyAndRedoRepeats) {
    const EditCase& c = GetParam();
    Editor e;
    ASSERT_TRUE(e.Show(c.show));
    // The first selected row becomes the current row, or -1 when nothing is selected.
    e.hooks.SetSelectedRows(c.selectedRows, c.selectedRows.empty() ? -1 : c.selectedRows.front());
    const Snapshot before = Take(e);

    c.edit(e);
    ASSERT_EQ(e.stack.Count(), 1u) << "the edit recorded no step; shown: "
                                   << ::testing::PrintToString(e.prompter.shown());
    EXPECT_EQ(e.stack.UndoText(), c.step);
    const Snapshot done = Take(e);
    // Passes when at least one of the packed database, the view slots or the tree differs from
    // before.
    ASSERT_NE(done.packed == before.packed && done.views == before.views && done.tree == before.tree, true)
        << "the edit changed nothing";

    ASSERT_TRUE(e.stack.Undo());
    // The comparison covers every field of the snapshot, including the used buffer bytes, the
    // selection, the listed node and the rows.
    EXPECT_TRUE(Take(e) == before);
    EXPECT_EQ(e.stack.RedoText(), c.step);
    EXPECT_FALSE(e.stack.CanUndo());

    // A redo followed by another undo shows that the step can be repeated, not just undone once.
    ASSERT_TRUE(e.stack.Redo());
    EXPECT_TRUE(Take(e) == done);
    ASSERT_TRUE(e.stack.Undo());
    EXPECT_TRUE(Take(e) == before);
}

// Only letters and digits are kept so the name is a valid test identifier. For example, "Move Up"
// at index 4 becomes "MoveUp4".
INSTANTIATE_TEST_SUITE_P(EveryCommand, EditCommandTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                             std::string name;
                             for (char ch : std::string(info.param.step) + std::to_string(info.index))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

}  // namespace
}  // namespace cf
