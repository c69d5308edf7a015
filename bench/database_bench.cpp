// Field access and id allocation on a database of 30,000 programs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ChannelDatabase.h"
#include "Prompter.h"
#include "TestSchemas.h"

using namespace cf;

// Counts heap allocations so the benchmarks can show that field access makes none.
static std::atomic<long> g_allocations{0};
// Replacing the global operator new counts every heap allocation in the process, the benchmark
// library's included. A zero-byte request is turned into a one-byte one, and a failure aborts
// instead of throwing.
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    std::abort();
}
// The deletes must use free because the memory comes from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kPrograms = 30000;

// Members are initialised in declaration order: the prompter before the database, then the field
// indices, which are looked up once and reused by every benchmark.
struct BigDatabase {
    SilentPrompter prompter;
    ChannelDatabase db{test::BundledSchema(), prompter};
    int sat = db.FieldIndexByName(kProgNode, "sat_id", true);
    int tp = db.FieldIndexByName(kProgNode, "tp_id", true);
    int prog = db.FieldIndexByName(kProgNode, "prog_id", true);
    int name = db.FieldIndexByName(kProgNode, "Service Name", true);

    BigDatabase() {
        for (int i = 0; i < kPrograms; ++i) {
            auto node = db.NewNode(kProgNode);
            // If NewNode fails, filling stops early.
            if (!node) break;
            // 30 programs a TP, 100 TPs a satellite.
            db.SetNodeData(kProgNode, node->slot, sat, std::to_string(1 + i / 3000), true);
            db.SetNodeData(kProgNode, node->slot, tp, std::to_string(1 + (i / 30) % 100), true);
            db.SetNodeData(kProgNode, node->slot, prog, std::to_string(1 + i % 30), true);
            db.SetNodeData(kProgNode, node->slot, name, "Program " + std::to_string(i), true);
        }
    }
};

BigDatabase& Db() {
    // Built on first use and shared by every benchmark, so the values BM_NumberWrite stores stay
    // for the benchmarks that run after it.
    static BigDatabase big;
    return big;
}

// Reports heap allocations per iteration next to the timing.
void ReportAllocations(benchmark::State& state, long before) {
    // The allocations made while the loop ran, divided by the number of iterations.
    state.counters["allocs/op"] = benchmark::Counter(
        double(g_allocations.load() - before) / double(state.iterations()));
}

void BM_NumberRead(benchmark::State& state) {
    BigDatabase& b = Db();
    std::string text;
    int slot = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        b.db.GetNodeData(kProgNode, slot, b.prog, text, 0, true);
        benchmark::DoNotOptimize(text.data());
        // The stride of 7 shares no factor with 30000, so the walk visits every slot before it
        // returns to slot 0.
        slot = (slot + 7) % kPrograms;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_NumberRead);

void BM_NumberWrite(benchmark::State& state) {
    BigDatabase& b = Db();
    int slot = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        b.db.SetNodeData(kProgNode, slot, b.prog, "17", true);
        slot = (slot + 7) % kPrograms;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_NumberWrite);

void BM_StringRead(benchmark::State& state) {
    BigDatabase& b = Db();
    std::string text;
    // The longest name, "Program 29999", fits in this capacity.
    text.reserve(64);
    int slot = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        b.db.GetNodeData(kProgNode, slot, b.name, text, 0, true);
        benchmark::DoNotOptimize(text.data());
        slot = (slot + 7) % kPrograms;
    }
    ReportAllocations(state, before);
}
BENCHMARK(BM_StringRead);

void BM_AllocateProgramId(benchmark::State& state) {
    BigDatabase& b = Db();
    for (auto _ : state) benchmark::DoNotOptimize(b.db.AllocateIdNumber(kProgNode, 5, 50));
}
BENCHMARK(BM_AllocateProgramId)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();
