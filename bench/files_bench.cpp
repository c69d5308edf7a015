// Open and save of every database file kind on the largest databases they take:
// ".udf" and the user area of ".abs" with the most nodes a user-database index
// table holds, ".ddd" with 30,000 programs, ".ddf" and the default area of
// ".abs" with the largest database whose compressed form fits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ChannelDatabase.h"
#include "DatabaseBuilders.h"
#include "DatabaseFiles.h"
#include "FlashDbImage.h"
#include "Profile.h"
#include "Prompter.h"
#include "TestSchemas.h"

using namespace cf;

namespace {

// 22 + 7 x 9358 = 0xFFF8: the largest index table that ends below 0xFFFC.
constexpr int kMostUserNodes = 9358;
constexpr int kDddPrograms = 30000;

// Fills db with exactly nodes live nodes: satellites of 15 TPs of 28 programs,
// the surplus programs at the end deleted.
void FillExactly(ChannelDatabase& db, int nodes) {
    constexpr int kTps = 15, kProgs = 28;
    const int perSat = 1 + kTps + kTps * kProgs;
    test::FillDatabase(db, (nodes + perSat - 1) / perSat, kTps, kProgs);
    for (int slot = db.View(kProgNode).count() - 1; db.LiveNodeCount() > nodes; --slot)
        db.DeleteNode(kProgNode, slot);
}

struct Files {
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase userMax{test::BundledSchema(), prompter};
    ChannelDatabase programs30k{test::BundledSchema(), prompter};
    ChannelDatabase defaultMax{test::BundledSchema(), prompter};
    ChannelDatabase scratch{test::BundledSchema(), prompter};
    test::TempDir dir;
    std::string udf = dir.Path("user.udf"), ddd = dir.Path("default.ddd");
    std::string ddf = dir.Path("default.ddf"), abs = dir.Path("flash.abs");
    int defaultNodes = 0;
    bool udfReady = false, dddReady = false, absReady = false;

    Files() {
        FillExactly(userMax, kMostUserNodes);
        test::FillDatabase(programs30k, 20, 50, kDddPrograms / (20 * 50));
        defaultNodes = FillLargestDefault();
        prompter.clear();  // the search meets "Default data is too long!" on its way
        udfReady = SaveUserFile(userMax, udf);
        dddReady = SaveDefaultFile(programs30k, profile, ddd, true);
        absReady = defaultNodes > 0 && MakeImage();
        for (const std::string& text : prompter.messages())
            std::fprintf(stderr, "while writing the files: %s\n", text.c_str());
        std::printf("user database: %d nodes, .udf %zu bytes; .ddd: %zu programs, %d nodes, "
                    "%zu bytes; .ddf and default area: %d nodes\n",
                    userMax.LiveNodeCount(), test::ReadBytes(udf).size(),
                    CountLive(programs30k, kProgNode), programs30k.LiveNodeCount(),
                    test::ReadBytes(ddd).size(), defaultNodes);
    }

    static size_t CountLive(const ChannelDatabase& db, int kind) {
        size_t live = 0;
        for (int s = 0; s < db.View(kind).count(); ++s) live += db.View(kind).IsLive(s);
        return live;
    }

    // The largest database (found by bisection) whose ".ddf" can be written and
    // fits the 0xFF00 bytes of a default area.
    int FillLargestDefault() {
        int fits = 0, fails = kMostUserNodes + 1;
        while (fails - fits > 1) {
            const int nodes = (fits + fails) / 2;
            (FillAndSaveDefault(nodes) ? fits : fails) = nodes;
        }
        return fits > 0 && FillAndSaveDefault(fits) ? fits : 0;
    }

    bool FillAndSaveDefault(int nodes) {
        defaultMax.Reset();
        FillExactly(defaultMax, nodes);
        return SaveDefaultFile(defaultMax, profile, ddf, false) && test::ReadBytes(ddf).size() <= 0xFF00;
    }

    // An image with code, a default chunk and a user chunk whose area holds 13 sectors and a bit.
    bool MakeImage() {
        const std::vector<uint8_t> image = test::ImageBuilder()
                                               .Add(test::kTestBootId, test::FirmwareBytes(0x10000, 1))
                                               .Add(test::kTestCodeId, test::FirmwareBytes(0x80000, 2))
                                               .Add(test::kTestDefaultId, std::vector<uint8_t>(0xFF80, 0xFF))
                                               .AddUser(std::vector<uint8_t>(0xD0080, 0xFF))
                                               .Build();
        return test::WriteBytes(abs, image) && SaveDefaultIntoImage(defaultMax, profile, abs) &&
               SaveUserIntoImage(userMax, abs);
    }
};

enum class Needs { Udf, Ddd, Ddf, Abs };

// The shared files, or null (the benchmark then reports an error) when the file
// it needs could not be written.
Files* Get(benchmark::State& state, Needs needs) {
    static Files files;
    const bool ready = needs == Needs::Udf   ? files.udfReady
                       : needs == Needs::Ddd ? files.dddReady
                       : needs == Needs::Ddf ? files.defaultNodes > 0
                                             : files.absReady;
    if (ready) return &files;
    state.SkipWithError("the benchmark file could not be written");
    return nullptr;
}

template <typename Op>
void Run(benchmark::State& state, Needs needs, Op op) {
    Files* f = Get(state, needs);
    if (!f) return;
    for (auto _ : state)
        if (!op(*f)) {
            state.SkipWithError("the operation failed");
            break;
        }
}

// ---- ".udf" -------------------------------------------------------------------

void BM_UdfOpen(benchmark::State& state) {
    Run(state, Needs::Udf, [](Files& f) { return LoadUserFile(f.scratch, f.profile, f.udf); });
}
void BM_UdfSave(benchmark::State& state) {
    Run(state, Needs::Udf, [](Files& f) { return SaveUserFile(f.userMax, f.udf); });
}
// The sector image alone, without the file system.
void BM_UdfBuildInMemory(benchmark::State& state) {
    std::vector<uint8_t> image;
    Run(state, Needs::Udf, [&](Files& f) { return BuildUserImage(f.userMax, image, 0); });
}
void BM_UdfMountInMemory(benchmark::State& state) {
    Files* files = Get(state, Needs::Udf);
    std::vector<uint8_t> image;
    if (!files || !BuildUserImage(files->userMax, image, 0)) return;
    Files& f = *files;
    for (auto _ : state) {
        // The mount repairs in place, so each round starts from the saved bytes.
        if (!f.scratch.LoadStoredBytes(image) || !MountFlashImage(f.scratch, image.size())) {
            state.SkipWithError("mount failed");
            break;
        }
        f.scratch.BuildViews();
        benchmark::DoNotOptimize(f.scratch.ConvertToTemplateLayout());
    }
}

// ---- default databases ---------------------------------------------------------

void BM_DddOpen(benchmark::State& state) {
    Run(state, Needs::Ddd, [](Files& f) { return LoadDefaultFile(f.scratch, f.ddd, true); });
}
void BM_DddSave(benchmark::State& state) {
    Run(state, Needs::Ddd, [](Files& f) { return SaveDefaultFile(f.programs30k, f.profile, f.ddd, true); });
}
void BM_DdfOpen(benchmark::State& state) {
    Run(state, Needs::Ddf, [](Files& f) { return LoadDefaultFile(f.scratch, f.ddf, false); });
}
void BM_DdfSave(benchmark::State& state) {
    Run(state, Needs::Ddf, [](Files& f) { return SaveDefaultFile(f.defaultMax, f.profile, f.ddf, false); });
}

// ---- ".abs" ---------------------------------------------------------------------

void BM_AbsOpenUser(benchmark::State& state) {
    Run(state, Needs::Abs, [](Files& f) { return LoadUserFromImage(f.scratch, f.abs); });
}
void BM_AbsSaveUser(benchmark::State& state) {
    Run(state, Needs::Abs, [](Files& f) { return SaveUserIntoImage(f.userMax, f.abs); });
}
void BM_AbsOpenDefault(benchmark::State& state) {
    Run(state, Needs::Abs, [](Files& f) { return LoadDefaultFromImage(f.scratch, f.abs); });
}
void BM_AbsSaveDefault(benchmark::State& state) {
    Run(state, Needs::Abs, [](Files& f) { return SaveDefaultIntoImage(f.defaultMax, f.profile, f.abs); });
}

}  // namespace

BENCHMARK(BM_UdfOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdfSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdfBuildInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UdfMountInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DddOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DddSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdfOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DdfSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsOpenUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsSaveUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsOpenDefault)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AbsSaveDefault)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
