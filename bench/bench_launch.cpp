// A start on a save of a finished island: loading the first island and running its first frame
// (zones restore their counts, the save system replays the log) with a 300-entry log made by
// the game itself: every zone bought and cleared in the order they open, hives connected to
// each zone and among themselves, every hive upgraded twice. Goal: at most 150 ms from the load
// call to the end of the first frame.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bees/beehive.h"
#include "flowers/flower_box.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/engine.h"
#include "progress/save_load_system.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {
namespace {

constexpr int kEntries = 300;

struct SavedIsland {
    std::map<std::string, std::string> strings;
    std::map<std::string, int32_t> ints;
    float koeff = 1.0f;
};

std::vector<Vertex*> Nodes(Engine& engine) {
    std::vector<Vertex*> out;
    for (GameObject* root : engine.activeScene()->roots())
        for (Vertex* v : root->GetComponentsInChildren<Vertex>(true)) out.push_back(v);
    return out;
}

// Plays the first island through to its end with game calls, as fast as the game lets it.
SavedIsland MakeFinishedIsland() {
    UserData::ResetForTests();
    Engine engine;
    engine.store().SetInt(kSavedKey, 1);  // past the tutorial, which holds hives back
    engine.LoadSceneNow(0);
    engine.RunFrames(2);
    IslandGraph* graph = engine.activeScene()->Find("Graph")->GetComponent<IslandGraph>();
    SaveLoadSystem* save = SaveLoadSystem::Instance;
    auto connectTo = [&](Vertex* target, int most) {
        for (Vertex* from : Nodes(engine)) {
            if (most == 0 || save->actionNumber >= kEntries) return;
            const VertexPair pair(from, target);
            if (from == target || !from->gameObject().activeInHierarchy() ||
                !graph->IsCorrectConnection(pair))
                continue;
            graph->OnVertexConnected(pair);
            --most;
        }
    };
    auto upgradeAll = [&] {
        for (GameObject* root : engine.activeScene()->roots())
            for (Beehive* hive : root->GetComponentsInChildren<Beehive>(false))
                while (hive->GetCurrentLevel() < Beehive::kMaxLevel && save->actionNumber < kEntries)
                    hive->UpgradeBeehive(false);
    };
    for (bool progress = true; progress;) {
        progress = false;
        for (GameObject* root : engine.activeScene()->roots())
            for (FlowerBox* zone : root->GetComponentsInChildren<FlowerBox>(false)) {
                if (zone->IsMined() || !(zone->IsBought() || zone->IsOpened())) continue;
                UserData::Keys = 1000;
                if (!zone->IsBought()) zone->TryBuyZone();
                connectTo(zone->GetComponent<Vertex>(), 3);
                while (!zone->IsMined()) zone->PickResource();
                progress = true;
            }
        engine.RunFrames(1);
        upgradeAll();
    }
    // The rest of the log: hives joined to one another.
    for (Vertex* v : Nodes(engine)) connectTo(v, 10);
    SavedIsland saved;
    KeyValueStore& store = engine.store();
    if (std::getenv("HIVE_BENCH_LOG"))
        for (int i = 0; i < save->actionNumber; ++i)
            std::printf("%s\n", store.GetString(ActionLogKey(i)).c_str());
    saved.ints[kActionNumberKey] = store.GetInt(kActionNumberKey);
    for (int i = 0; i < save->actionNumber; ++i)
        saved.strings[ActionLogKey(i)] = store.GetString(ActionLogKey(i));
    for (Vertex* v : Nodes(engine))
        if (store.HasKey(v->name())) saved.ints[v->name()] = store.GetInt(v->name());
    saved.ints[kHoneyKey] = 4000;
    saved.ints[kKeysKey] = 12;
    saved.ints[kSavedKey] = 1;
    saved.koeff = store.GetFloat(kConnectionKoeffKey);
    return saved;
}

void BM_LaunchWithLog(benchmark::State& state) {
    static const SavedIsland saved = MakeFinishedIsland();
    for (auto _ : state) {
        state.PauseTiming();
        UserData::ResetForTests();
        EngineOptions options;
        options.store = MakeMemoryStore();
        for (const auto& [key, value] : saved.strings) options.store->SetString(key, value);
        for (const auto& [key, value] : saved.ints) options.store->SetInt(key, value);
        options.store->SetFloat(kConnectionKoeffKey, saved.koeff);
        auto engine = std::make_unique<Engine>(std::move(options));
        state.ResumeTiming();

        engine->LoadSceneNow(0);
        engine->Step();

        state.PauseTiming();
        if (SaveLoadSystem::Instance->actionNumber != saved.ints.at(kActionNumberKey))
            state.SkipWithError("the log was not replayed");
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = saved.ints.at(kActionNumberKey);
}
BENCHMARK(BM_LaunchWithLog)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
