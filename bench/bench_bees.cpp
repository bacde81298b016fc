// The island replay of bench_map with the game's own beehives: every accepted connection spawns a
// bee at each hive end and makes every linked hive pick the zone its bees farm, through
// Beehive::CheckOptions. The hives' questions go through the island graph's route cache, so the
// searches stay at most one per hive and graph version however many zones each hive weighs.
//
// The island: n nodes on a grid of 20 columns, 4 units apart, each moved up to 1.2 units; one node
// in four a beehive (with a Beehive component), the rest flower zones; 2n connections between grid
// neighbours in the order a player grows a network, replayed through LoadConnection.
// Counters: ms_total (the whole replay), bees, searches (the same as bench_map's for this island),
// checksum (the summed lengths of the routes the hives' bees farm at the end).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "map/island_graph.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"

namespace hive {
namespace {

constexpr int kColumns = 20;

struct ReplayLog {
    std::string sceneJson;
    std::vector<std::pair<std::string, std::string>> connections;
};

ReplayLog MakeReplay(int nodes) {
    ReplayLog log;
    std::mt19937 rng(20240611u);
    std::uniform_real_distribution<float> jitter(-1.2f, 1.2f);
    std::vector<std::string> names;
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json list = nlohmann::json::array();
    objects.push_back(
        {{"name", "Pools"}, {"components", {{{"type", "PoolStorage"}, {"_beeTemplate", "BenchBee"}}}}});
    for (int i = 0; i < nodes; ++i) {
        const bool hive = i % 4 == 1;
        names.push_back((hive ? "Beehive_" : "FlowerZone_") + std::to_string(i));
        const float x = 4.f * static_cast<float>(i % kColumns) + jitter(rng);
        const float z = 4.f * static_cast<float>(i / kColumns) + jitter(rng);
        nlohmann::json components = nlohmann::json::array();
        components.push_back(
            {{"type", "Vertex"}, {"_vertexType", hive ? "Beehive" : "FlowerZone"}, {"_isSelectable", true}});
        if (hive) components.push_back({{"type", "Beehive"}, {"_vertex", ".:Vertex"}});
        objects.push_back({{"name", names.back()}, {"position", {x, 0, z}}, {"components", components}});
        list.push_back("/" + names.back() + ":Vertex");
    }
    objects.push_back(
        {{"name", "IslandGraph"},
         {"components",
          {{{"type", "IslandGraph"}, {"_maxAngleBetweenVertexes", 150}, {"_vertexes", list}}}}});
    log.sceneJson = nlohmann::json{{"objects", objects}}.dump();

    std::vector<std::pair<int, int>> pairs;
    const int rows = (nodes + kColumns - 1) / kColumns;
    for (int i = 0; i < nodes; ++i) {
        if (i % kColumns + 1 < kColumns && i + 1 < nodes) pairs.emplace_back(i, i + 1);
        if (i + kColumns < nodes) pairs.emplace_back(i, i + kColumns);
    }
    for (int r = 0; r + 1 < rows && static_cast<int>(pairs.size()) < 2 * nodes; ++r) {
        for (int c = 0; c + 1 < kColumns && static_cast<int>(pairs.size()) < 2 * nodes; c += 2) {
            const int i = r * kColumns + c + (r % 2);
            if (i + kColumns + 1 < nodes) pairs.emplace_back(i, i + kColumns + 1);
        }
    }
    pairs.resize(std::min<size_t>(pairs.size(), 2 * static_cast<size_t>(nodes)));

    std::vector<char> built(static_cast<size_t>(nodes), 0);
    built[1] = 1;
    std::shuffle(pairs.begin(), pairs.end(), rng);
    while (!pairs.empty()) {
        size_t pick = 0;
        while (pick < pairs.size() && !built[pairs[pick].first] && !built[pairs[pick].second]) ++pick;
        if (pick == pairs.size()) pick = 0;
        auto [a, b] = pairs[pick];
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(pick));
        if (!built[a]) std::swap(a, b);
        built[a] = built[b] = 1;
        log.connections.emplace_back(names[a], names[b]);
    }
    return log;
}

// A bee that only takes its paths: the flight is not what is measured here.
void AddBeeTemplate(Engine& engine) {
    const char* doc = R"({ "name": "BenchBee", "components": [
      { "type": "PooledObject" }, { "type": "Bee", "_beeMovement": ".:BeeMovement" },
      { "type": "BeeMovement", "_bee": ".:Bee" } ] })";
    nlohmann::json json = nlohmann::json::parse(doc);
    std::string error;
    auto prefab = std::make_unique<Prefab>(SceneLoader::BuildPrefab(json, "BenchBee", error));
    prefab->SetName("BenchBee");
    engine.resources().Add(std::move(prefab));
}

void BM_IslandReplayBeehives(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const ReplayLog log = MakeReplay(nodes);
    double totalMs = 0, checksum = 0;
    uint64_t searches = 0, bees = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        AddBeeTemplate(*engine);
        if (!engine->LoadSceneFromJson(log.sceneJson, "bench")) {
            state.SkipWithError(engine->lastLoadError().c_str());
            return;
        }
        IslandGraph* graph = engine->activeScene()->Find("IslandGraph")->GetComponent<IslandGraph>();
        state.ResumeTiming();

        const auto begin = std::chrono::steady_clock::now();
        for (const auto& [first, second] : log.connections) graph->LoadConnection(first, second);
        const auto end = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(end - begin).count();
        ++iterations;

        state.PauseTiming();
        searches = graph->Routes().searchCount();
        checksum = 0;
        bees = 0;
        for (int i = 1; i < nodes; i += 4) {
            auto* hive = engine->activeScene()->Find("Beehive_" + std::to_string(i))->GetComponent<Beehive>();
            bees += hive->bees().size();
            if (hive->bees().empty()) continue;
            const Path& path = hive->bees().front()->GetComponent<BeeMovement>()->GetCurrentPath();
            if (path && path->size() > 1 && (*path).back()->GetVertexType() == VertexType::FlowerZone)
                checksum += graph->CalculatePathDistance(path);
        }
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["ms_total"] = totalMs / static_cast<double>(iterations);
    state.counters["bees"] = static_cast<double>(bees);
    state.counters["searches"] = static_cast<double>(searches);
    state.counters["checksum"] = checksum;
}
BENCHMARK(BM_IslandReplayBeehives)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
