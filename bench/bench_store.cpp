// The store's cost per frame: the game reads keys freely and the engine commits at the end
// of every frame, so an idle commit must be free, a read must be a map lookup, and a busy
// frame (a logged purchase with its balances and a few zone counters) one short transaction.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/random.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

// An island halfway through: 60 log entries, the balances and 15 zone counters.
void FillIsland(KeyValueStore& store) {
    for (int i = 0; i < 60; ++i)
        store.SetString(std::to_string(i), "connection Beehive_3 FlowerZone_" + std::to_string(i % 15));
    for (int z = 0; z < 15; ++z) store.SetInt("FlowerZone_" + std::to_string(z), 40);
    store.SetInt("actionNumber", 60);
    store.SetInt("Honey", 1200);
    store.SetInt("Keys", 3);
    store.SetFloat("ConnectionKoeff", 1.8f);
    store.Commit();
}

void BM_ReadAKey(benchmark::State& state) {
    TempDir dir;
    auto store = OpenSqliteStore(dir.Path("save.db"));
    FillIsland(*store);
    const std::string key = "FlowerZone_7";
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt(key));
}
BENCHMARK(BM_ReadAKey);

void BM_CommitAnIdleFrame(benchmark::State& state) {
    TempDir dir;
    auto store = OpenSqliteStore(dir.Path("save.db"));
    FillIsland(*store);
    for (auto _ : state) store->Commit();
}
BENCHMARK(BM_CommitAnIdleFrame);

// A bee took a piece: one zone counter.
void BM_CommitOneCounter(benchmark::State& state) {
    TempDir dir;
    auto store = OpenSqliteStore(dir.Path("save.db"));
    FillIsland(*store);
    int32_t left = 40;
    for (auto _ : state) {
        store->SetInt("FlowerZone_7", --left);
        store->Commit();
    }
}
BENCHMARK(BM_CommitOneCounter)->Unit(benchmark::kMicrosecond);

// A purchase: a log entry, its count, both balances, the price factor and three counters.
void BM_CommitAPurchase(benchmark::State& state) {
    TempDir dir;
    auto store = OpenSqliteStore(dir.Path("save.db"));
    FillIsland(*store);
    int n = 60;
    for (auto _ : state) {
        store->SetString(std::to_string(n), "connection Beehive_3 FlowerZone_" + std::to_string(n % 15));
        store->SetInt("actionNumber", ++n);
        store->SetInt("Honey", 1200 - n);
        store->SetInt("Keys", 3);
        store->SetFloat("ConnectionKoeff", 1.8f);
        for (int z = 0; z < 3; ++z) store->SetInt("FlowerZone_" + std::to_string(z), 40 - n);
        store->Commit();
    }
}
BENCHMARK(BM_CommitAPurchase)->Unit(benchmark::kMicrosecond);

void BM_OpenAnIslandSave(benchmark::State& state) {
    TempDir dir;
    FillIsland(*OpenSqliteStore(dir.Path("save.db")));
    for (auto _ : state) benchmark::DoNotOptimize(OpenSqliteStore(dir.Path("save.db")));
}
BENCHMARK(BM_OpenAnIslandSave)->Unit(benchmark::kMicrosecond);

void BM_RandomRange(benchmark::State& state) {
    Random r(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.Range(-1.0f, 1.0f));
}
BENCHMARK(BM_RandomRange);

void BM_RandomInsideUnitCircle(benchmark::State& state) {
    Random r(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.InsideUnitCircle());
}
BENCHMARK(BM_RandomInsideUnitCircle);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
