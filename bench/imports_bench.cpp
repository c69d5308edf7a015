// Importing large channel lists: a SatCodex file and a text list of 30,000
// programs over 100 satellites and 3,000 TPs, each import including the
// navigator tree it fills; an Enigma2 settings folder of 12,000 services with
// 30 bouquets, in either lamedb format, opened as the editor opens it; then
// rebuilding that tree from the database and listing the programs of the
// largest tree items.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ChannelDatabase.h"
#include "Enigma2Builders.h"
#include "ImportBuilders.h"
#include "NavigatorModel.h"
#include "OpenDatabaseFile.h"
#include "Profile.h"
#include "Prompter.h"
#include "SatCodexImport.h"
#include "TestSchemas.h"
#include "TextFileImport.h"

using namespace cf;

namespace {

constexpr int kPrograms = 30000;
constexpr int kSatellites = 100;
constexpr int kTransponders = 3000;
constexpr int kEnigma2Services = 12000;
constexpr int kEnigma2Bouquets = 30;

struct Lists {
    test::ScratchDir dir;
    std::string sdx = dir.File("large.sdx");
    std::string txt = dir.File("large.txt");
    bool ready = false;

    // Settings folders with the same services as "lamedb" and as "lamedb5".
    std::string enigma2[2] = {dir.File("enigma2-4"), dir.File("enigma2-5")};

    Lists() {
        ready = test::WriteScratchFile(sdx, test::GenerateSdx(kPrograms, kSatellites, kTransponders)) &&
                test::WriteScratchFile(txt, test::GenerateTextList(kPrograms, kSatellites, kTransponders));
        const test::E2Settings settings = test::GeneratedE2Settings(kEnigma2Services, kEnigma2Bouquets);
        for (int i = 0; i < 2; ++i) {
            ready = ready && std::filesystem::create_directory(enigma2[i]);
            settings.WriteFolder(enigma2[i], 4 + i);
        }
    }
};

const Lists& TheLists() {
    static const Lists lists;
    return lists;
}

struct Editor {
    RecordingPrompter prompter;
    MemoryProfile profile;
    ChannelDatabase db{test::BundledSchema(), prompter};
    NavigatorModel nav{db};
};

size_t Live(const ChannelDatabase& db, int kind) {
    size_t live = 0;
    for (int s = 0; s < db.View(kind).count(); ++s) live += db.View(kind).IsLive(s);
    return live;
}

// Reports the result's size so that a run shows it imported what it should.
void Count(benchmark::State& state, const Editor& editor) {
    state.counters["satellites"] = double(Live(editor.db, kSatNode));
    state.counters["tps"] = double(Live(editor.db, kTpNode));
    state.counters["programs"] = double(Live(editor.db, kProgNode));
    state.counters["messages"] = double(editor.prompter.shown().size());
}

void BM_ImportSatCodex(benchmark::State& state) {
    const Lists& lists = TheLists();
    if (!lists.ready) return state.SkipWithError("cannot write the generated lists");
    Editor editor;
    for (auto _ : state)
        benchmark::DoNotOptimize(SatCodexImport(editor.db, editor.nav, editor.profile, lists.sdx, 0));
    Count(state, editor);
}
BENCHMARK(BM_ImportSatCodex)->Unit(benchmark::kMillisecond);

void BM_ImportTextFile(benchmark::State& state) {
    const Lists& lists = TheLists();
    if (!lists.ready) return state.SkipWithError("cannot write the generated lists");
    Editor editor;
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportTextFile(editor.db, editor.nav, editor.profile, lists.txt));
    Count(state, editor);
}
BENCHMARK(BM_ImportTextFile)->Unit(benchmark::kMillisecond);

// Reading the folder, building the database and the navigator tree; every
// service is imported (services without PIDs too).
void BM_OpenEnigma2Folder(benchmark::State& state) {
    const Lists& lists = TheLists();
    if (!lists.ready) return state.SkipWithError("cannot write the generated lists");
    Editor editor;
    OpenChoices choices;
    choices.withoutPids = true;
    const std::string& folder = lists.enigma2[state.range(0) == 5];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            OpenDatabaseFile(editor.db, editor.nav, editor.profile, folder, choices));
    Count(state, editor);
}
BENCHMARK(BM_OpenEnigma2Folder)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_BuildNavigatorTree(benchmark::State& state) {
    const Lists& lists = TheLists();
    if (!lists.ready) return state.SkipWithError("cannot write the generated lists");
    Editor editor;
    SatCodexImport(editor.db, editor.nav, editor.profile, lists.sdx, 0);
    for (auto _ : state) benchmark::DoNotOptimize(editor.nav.BuildNavigatorTree());
    Count(state, editor);
}
BENCHMARK(BM_BuildNavigatorTree)->Unit(benchmark::kMillisecond);

// Selecting "All Services" and a TP: the program lists the list view shows.
void BM_SelectItems(benchmark::State& state) {
    const Lists& lists = TheLists();
    if (!lists.ready) return state.SkipWithError("cannot write the generated lists");
    Editor editor;
    SatCodexImport(editor.db, editor.nav, editor.profile, lists.sdx, 0);
    NavItem* tp = editor.nav.SatelliteRootItem()->child(0)->child(0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.nav.SelectItem(editor.nav.AllServicesItem()));
        benchmark::DoNotOptimize(editor.nav.SelectItem(tp));
    }
    Count(state, editor);
}
BENCHMARK(BM_SelectItems)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
