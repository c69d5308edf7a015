// The list operations on large databases: reorder by a reference of as many
// programs, merge, duplicates, CSV export and apply, each on the core at 3,000
// and 30,000 programs (a database holds at most 30,000, so the scaling is
// measured over those two sizes), then each chanforge-cli command on files of
// 30,000 programs, reading and writing included; the CSV commands also as a
// process of their own (the chanforge-cli beside this program, started afresh
// each time: wall time, and the child's CPU time as "cpu_ms").
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "ChannelDatabase.h"
#include "Command.h"
#include "Csv.h"
#include "CsvExchange.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "DuplicateFinder.h"
#include "ListBuilders.h"
#include "ListMerge.h"
#include "Profile.h"
#include "Prompter.h"
#include "ReferenceOrder.h"
#include "TemplateLoader.h"
#include "TestSchemas.h"

using namespace cf;

namespace {

// Also sets the small size: CORE registers kLargest / 10 = 3,000 and kLargest.
constexpr int kLargest = 30000;

// Permutes the program view's slot order in place. The fixed seed gives the same order on every
// run.
void Shuffle(ChannelDatabase& db, unsigned seed) {
    std::vector<uint32_t>& slots = db.View(kProgNode).slots;
    std::shuffle(slots.begin(), slots.end(), std::mt19937(seed));
}

// A list of n programs, its shuffled copy, and a copy that lacks every tenth program.
struct Lists {
    // Declared first so it is constructed before the three databases that take it, since members
    // are built in declaration order.
    RecordingPrompter prompter;
    ChannelDatabase list{test::BundledSchema(), prompter};
    ChannelDatabase shuffled{test::BundledSchema(), prompter};
    ChannelDatabase thinned{test::BundledSchema(), prompter};
    std::string csv, editedCsv;

    // list and shuffled hold the same programs in different orders. thinned loses live[0],
    // live[10], …, that is 300 of 3,000 or 3,000 of 30,000.
    explicit Lists(int n) {
        test::FillList(list, n);
        test::FillList(shuffled, n);
        Shuffle(shuffled, 7);
        test::FillList(thinned, n);
        // The live slots are taken once before deleting, so deletions don't shift the indices the
        // loop visits.
        const std::vector<int> live = test::LiveSlots(thinned, kProgNode);
        for (size_t i = 0; i < live.size(); i += 10) thinned.DeleteNode(kProgNode, live[i]);
        csv = ExportCsv(list);
        // The rows in reverse order and every hundredth name changed.
        std::vector<CsvRow> rows;
        CsvError error;
        ParseCsv(csv, rows, error);
        // Row 0 is the header; the name column is found there by its title.
        const auto& header = rows[0].cells;
        const size_t name =
            size_t(std::find(header.begin(), header.end(), "Service Name") - header.begin());
        // Only the data rows are reversed, so the header stays first. Then rows 1, 101, 201, … get
        // " new": 30 names at 3,000 programs, 300 at 30,000.
        std::reverse(rows.begin() + 1, rows.end());
        for (size_t r = 1; r < rows.size(); r += 100) rows[r].cells[name] += " new";
        for (const CsvRow& row : rows) AppendCsvRow(editedCsv, row.cells);
    }
};

// Builds each Lists lazily on first use and keeps it until exit. Any n other than kLargest maps to
// the small slot, so only two sizes are supported.
Lists& ListsOf(int n) {
    static std::unique_ptr<Lists> small, large;
    std::unique_ptr<Lists>& lists = n == kLargest ? large : small;
    if (!lists) lists = std::make_unique<Lists>(n);
    return *lists;
}

// A fresh copy of db for one iteration, made outside the timing.
std::unique_ptr<ChannelDatabase> Copy(benchmark::State& state, const ChannelDatabase& db) {
    // Copying happens with the timing paused, so only the operation on the copy is measured.
    state.PauseTiming();
    auto copy = std::make_unique<ChannelDatabase>(db);
    state.ResumeTiming();
    return copy;
}

// Restores the saved slot order before each iteration so every run reorders the same input. It
// restores it again at the end so later benchmarks see the original order.
void BM_ReorderByReference(benchmark::State& state) {
    Lists& lists = ListsOf(int(state.range(0)));
    const std::vector<uint32_t> order = lists.list.View(kProgNode).slots;
    for (auto _ : state) {
        lists.list.View(kProgNode).slots = order;
        const ListSummary s = ApplyReferenceOrder(lists.list, lists.shuffled, {});
        benchmark::DoNotOptimize(s.matched);
    }
    lists.list.View(kProgNode).slots = order;
}

// Merges list into a fresh copy of thinned each iteration; the counter keeps the last iteration's
// count of added programs.
void BM_Merge(benchmark::State& state) {
    Lists& lists = ListsOf(int(state.range(0)));
    size_t added = 0;
    for (auto _ : state) {
        std::unique_ptr<ChannelDatabase> db = Copy(state, lists.thinned);
        const MergeResult result = MergeLists(*db, lists.list);
        // SkipWithError does not leave the loop here; the iteration still finishes.
        if (!result.ok) state.SkipWithError("the merge did not fit");
        added = result.programsAdded;
        state.PauseTiming();
        // Destroying the copy is also kept out of the timing.
        db.reset();
        state.ResumeTiming();
    }
    state.counters["added"] = double(added);
}

void BM_Duplicates(benchmark::State& state) {
    Lists& lists = ListsOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(FindDuplicates(lists.list).size());
}

void BM_ExportCsv(benchmark::State& state) {
    Lists& lists = ListsOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ExportCsv(lists.list).size());
    // Taken from the CSV prepared once, not from the timed exports.
    state.counters["bytes"] = double(lists.csv.size());
}

// Applies the reversed, renamed CSV to a fresh copy of list; valuesChanged counts what the edits
// altered.
void BM_ApplyCsv(benchmark::State& state) {
    Lists& lists = ListsOf(int(state.range(0)));
    size_t changed = 0;
    for (auto _ : state) {
        std::unique_ptr<ChannelDatabase> db = Copy(state, lists.list);
        changed = cf::ApplyCsv(*db, lists.editedCsv, {}).valuesChanged;
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["changed"] = double(changed);
}

// ---- the commands, on files ----

struct Files {
    test::TempDir dir;
    // Writes the 30,000-program lists to files once; both the CLI and the process benchmarks read
    // them.
    Files() {
        Lists& lists = ListsOf(kLargest);
        MemoryProfile profile;
        SaveDefaultFile(lists.list, profile, dir.Path("in.ddd"), true);
        SaveDefaultFile(lists.shuffled, profile, dir.Path("ref.ddd"), true);
        SaveDefaultFile(lists.thinned, profile, dir.Path("thin.ddd"), true);
        test::WriteBytes(dir.Path("edited.csv"),
                         std::vector<uint8_t>(lists.editedCsv.begin(), lists.editedCsv.end()));
    }
    std::string Path(const char* name) const { return dir.Path(name); }
};

// A function-local static, built on first call and shared by every file benchmark.
const Files& TheFiles() {
    static const Files files;
    return files;
}

// Every iteration gets fresh output streams and a prompter that answers No. A nonzero exit skips
// the benchmark with the command's error text.
void RunCli(benchmark::State& state, std::vector<std::string> args) {
    CommandRegistry registry;
    RegisterBuiltinCommands(registry);
    args.insert(args.end(), {"--schema", test::BundledTemplatePath()});
    for (auto _ : state) {
        std::ostringstream out, err;
        StreamPrompter prompter(err, Answer::No);
        CommandContext ctx{out, err, prompter,
                           ScriptLocation{TheFiles().Path("bin"), TheFiles().Path("cfg")}};
        if (registry.Run(args, ctx) != kExitOk) state.SkipWithError(err.str().c_str());
    }
}

// Every iteration writes out.ddd afresh, overwriting the last.
void BM_CliReorder(benchmark::State& state) {
    const Files& f = TheFiles();
    RunCli(state,
           {"reorder", f.Path("in.ddd"), f.Path("out.ddd"), "--reference", f.Path("ref.ddd")});
}
void BM_CliMerge(benchmark::State& state) {
    const Files& f = TheFiles();
    RunCli(state, {"merge", f.Path("thin.ddd"), f.Path("in.ddd"), f.Path("out.ddd")});
}
void BM_CliDuplicates(benchmark::State& state) {
    RunCli(state, {"duplicates", TheFiles().Path("in.ddd")});
}
void BM_CliExportCsv(benchmark::State& state) {
    const Files& f = TheFiles();
    RunCli(state, {"export-csv", f.Path("in.ddd"), f.Path("out.csv")});
}
void BM_CliApplyCsv(benchmark::State& state) {
    const Files& f = TheFiles();
    RunCli(state, {"apply-csv", f.Path("in.ddd"), f.Path("edited.csv"), f.Path("out.ddd")});
}

// Runs chanforge-cli with args as a process of its own each iteration.
void RunProcess(benchmark::State& state, std::vector<std::string> args) {
    const std::string cli = ExecutableDir() + "/chanforge-cli";
    args.insert(args.begin(), cli);
    args.insert(args.end(), {"--schema", test::BundledTemplatePath()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    rusage before{}, after{};
    // RUSAGE_CHILDREN counts only children already waited for, so the difference across the loop
    // is the CPU time of the children spawned here.
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // waitpid runs only when the spawn succeeded. Any nonzero exit or abnormal end stops the
        // loop.
        if (posix_spawn(&pid, cli.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("cannot run " + cli).c_str());
            break;
        }
    }
    getrusage(RUSAGE_CHILDREN, &after);
    // Example: 1 s and 500000 µs give 1500 ms.
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    const double cpu =
        ms(after.ru_utime) + ms(after.ru_stime) - ms(before.ru_utime) - ms(before.ru_stime);
    // Averaged per iteration, guarded against zero iterations.
    state.counters["cpu_ms"] = state.iterations() ? cpu / double(state.iterations()) : 0.0;
}

void BM_ProcessExportCsv(benchmark::State& state) {
    const Files& f = TheFiles();
    RunProcess(state, {"export-csv", f.Path("in.ddd"), f.Path("out.csv")});
}
void BM_ProcessApplyCsv(benchmark::State& state) {
    const Files& f = TheFiles();
    RunProcess(state, {"apply-csv", f.Path("in.ddd"), f.Path("edited.csv"), f.Path("out.ddd")});
}

}  // namespace

// Each core benchmark runs at 3,000 and 30,000 programs, reported in milliseconds.
#define CORE(fn) BENCHMARK(fn)->Arg(kLargest / 10)->Arg(kLargest)->Unit(benchmark::kMillisecond)
CORE(BM_ReorderByReference);
CORE(BM_Merge);
CORE(BM_Duplicates);
CORE(BM_ExportCsv);
CORE(BM_ApplyCsv);
BENCHMARK(BM_CliReorder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliMerge)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliDuplicates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliExportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliApplyCsv)->Unit(benchmark::kMillisecond);
// Real time, because the child's work is not counted in this process's CPU time.
BENCHMARK(BM_ProcessExportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcessApplyCsv)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
