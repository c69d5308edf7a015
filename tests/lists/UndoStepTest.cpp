#include <gtest/gtest.h>

#include <functional>

#include "CsvExchange.h"
#include "DuplicateFinder.h"
#include "EditStack.h"
#include "ListMerge.h"
#include "ListsTestSupport.h"
#include "ReferenceOrder.h"

namespace cf::test {
namespace {

// Each list operation is one step of the edit history: Undo brings back every
// node and the program order, Redo the result.
TEST(UndoStepTest, EachListOperationIsTakenBackWhole) {
    const std::vector<std::pair<const char*, std::function<bool(TwoLists&)>>> edits = {
        {"reference",
         [](TwoLists& l) {
             ApplyReferenceOrder(l.here, l.there, {UnmatchedPrograms::Delete, true});
             return true;
         }},
        {"merge", [](TwoLists& l) { return MergeLists(l.here, l.there).ok; }},
        {"duplicates",
         [](TwoLists& l) { return RemoveDuplicates(l.here, FindDuplicates(l.here)) > 0; }},
        {"csv",
         [](TwoLists& l) {
             // A list of no program, applied with the missing ones deleted.
             const std::string csv = ExportCsv(l.here);
             return ApplyCsv(l.here, csv.substr(0, csv.find("\r\n") + 2), {true}).ok;
         }},
    };
    for (const auto& [name, edit] : edits) {
        TwoLists lists;
        FillList(lists.here, 200, 1);
        // A duplicate of the first program, with a prog_id of its own (the
        // TP's 20 programs have 1 to 20): a repeated key refuses any CSV.
        const int twin = ListBuilder(lists.here).Program(1, 1, "Program 0-1", 1);
        lists.here.SetNodeData(kProgNode, twin,
                               lists.here.FieldIndexByName(kProgNode, "prog_id", true), "21", true);
        FillList(lists.there, 300, 2);
        ShuffleProgramOrder(lists.there, 5);
        const auto nodes = AllNodeBytes(lists.here);
        const std::vector<std::string> names = ProgramNames(lists.here);
        EditStack stack(lists.here);
        ASSERT_TRUE(stack.Execute(name, [&] { return edit(lists); })) << name;
        const std::vector<std::string> after = ProgramNames(lists.here);
        EXPECT_NE(after, names) << name;
        ASSERT_TRUE(stack.Undo()) << name;
        EXPECT_EQ(AllNodeBytes(lists.here), nodes) << name;
        EXPECT_EQ(ProgramNames(lists.here), names) << name;
        ASSERT_TRUE(stack.Redo()) << name;
        EXPECT_EQ(ProgramNames(lists.here), after) << name;
    }
}

}  // namespace
}  // namespace cf::test
