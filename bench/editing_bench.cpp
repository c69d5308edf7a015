// What undo and redo cost on a large database: 30,000 programs under four
// satellites of 250 TPs each, listed under "All Services". Prints the CPU time
// of undoing and redoing three steps (deleting every program, sorting every
// program by name, moving a block of 1,000 rows to the top), each with the
// tree selection and the program list refilled as the editor does, and the
// history's memory after 100 deletions of 300 programs each.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "EditStack.h"
#include "EditViewState.h"
#include "NavigatorModel.h"
#include "Profile.h"
#include "ProgramListCommands.h"
#include "ProgramListModel.h"
#include "Prompter.h"
#include "TestSchemas.h"

namespace {

constexpr int kSatellites = 4;
constexpr int kTpsPerSatellite = 250;
constexpr int kProgramsPerTp = 30;  // 30,000 programs in all
constexpr int kRuns = 9;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double Measure(const std::function<void()>& run) {
    const double start = CpuMs();
    run();
    return CpuMs() - start;
}

struct Figures {
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double Max() { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

struct Editor {
    Editor()
        : db(cf::test::BundledSchema(), prompter), nav(db), list(db, nav, profile),
          hooks(nav, &list), stack(db), commands(stack, list) {
        cf::test::FillDatabase(db, kSatellites, kTpsPerSatellite, kProgramsPerTp);
        db.CreateDefaultFavoriteGroups(profile);
        // Names in no particular order, so that a sort moves nearly every program.
        const int nameField = db.FieldIndexByName(cf::kProgNode, "Service Name", true);
        uint32_t seed = 12345;
        for (int slot = 0; slot < db.View(cf::kProgNode).count(); ++slot) {
            seed = seed * 1103515245u + 12345u;
            db.SetNodeData(cf::kProgNode, slot, nameField,
                           "Program " + std::to_string(seed % 100000), true);
        }
        nav.BuildNavigatorTree();
        list.FillProgramList(nav.SelectItem(nav.AllServicesItem()));
        stack.SetViewHooks(&hooks);
    }
    std::vector<int> Rows(int first, int count) const {
        std::vector<int> rows(static_cast<size_t>(count));
        std::iota(rows.begin(), rows.end(), first);
        return rows;
    }

    cf::RecordingPrompter prompter;
    cf::MemoryProfile profile;
    cf::ChannelDatabase db;
    cf::NavigatorModel nav;
    cf::ProgramListModel list;
    cf::ModelViewHooks hooks;
    cf::EditStack stack;
    cf::ProgramListCommands commands;
};

bool UndoRedo(const char* what, const std::function<bool(Editor&)>& edit) {
    Editor e;
    const int rows = e.list.RowCount();
    double doMs = 0;
    doMs = Measure([&] { edit(e); });
    if (e.stack.Count() != 1) {
        std::printf("%-28s FAILED: no step recorded\n", what);
        return false;
    }
    Figures undo, redo;
    for (int i = 0; i < kRuns; ++i) {
        undo.Add(Measure([&] { e.stack.Undo(); }));
        if (e.list.RowCount() != rows) {
            std::printf("%-28s FAILED: %d rows after undo, %d before\n", what, e.list.RowCount(), rows);
            return false;
        }
        redo.Add(Measure([&] { e.stack.Redo(); }));
    }
    std::printf("%-28s do %7.1f ms   undo median %6.2f ms (max %6.2f)   redo median %6.2f ms (max %6.2f)   rows %d -> %d\n",
                what, doMs, undo.Median(), undo.Max(), redo.Median(), redo.Max(), rows,
                e.list.RowCount());
    return true;
}

bool HistoryMemory() {
    Editor e;
    const double ms = Measure([&] {
        // 300 rows spread over the list: 300 separate runs per step, the worst case.
        for (int i = 0; i < 100; ++i) {
            std::vector<int> rows;
            const int step = e.list.RowCount() / 300;
            for (int r = 0; r < 300; ++r) rows.push_back(r * step);
            e.commands.Delete(rows);
        }
    });
    const double mb = double(e.stack.MemoryUsage()) / (1024.0 * 1024.0);
    std::printf("100 deletions of 300 programs: %zu steps, history %.3f MB (%zu bytes), %.0f ms to record, %d programs left\n",
                e.stack.Count(), mb, e.stack.MemoryUsage(), ms, e.list.RowCount());
    return e.stack.Count() == 100;
}

}  // namespace

int main() {
    std::printf("%d programs, All Services listed; CPU time per step, list refilled\n",
                kSatellites * kTpsPerSatellite * kProgramsPerTp);
    bool ok = UndoRedo("delete all programs", [](Editor& e) {
        return e.commands.Delete(e.Rows(0, e.list.RowCount())).modified;
    });
    ok &= UndoRedo("sort all by name", [](Editor& e) {
        return e.commands.Sort({}, {cf::SortField::Name, false, {}}).modified;
    });
    ok &= UndoRedo("move 1,000 rows to the top", [](Editor& e) {
        return e.commands.MoveToTop(e.Rows(15000, 1000)).modified;
    });
    ok &= HistoryMemory();
    return ok ? 0 : 1;
}
