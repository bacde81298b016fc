// A save log replayed on a big island: every accepted connection makes each linked hive ask for its
// route to every linked flower zone, the way a hive picks the zone its bees farm.
//
// The island: n nodes on a grid of 20 columns, 4 units apart, each moved up to 1.2 units; one node
// in four a beehive, the rest flower zones. The log holds 2n connections between grid neighbours
// (right, down and some diagonals), in the order a player grows a network: each new connection
// touches what is built already whenever it can. They are replayed one by one through the island
// graph's LoadConnection.
//
// BM_IslandReplay asks the island graph (one search per hive and graph version, shared routes);
// BM_IslandReplayReference asks a fresh literal linear-scan search per question, as the rules put
// it. Both report ms_total (the whole replay) and checksum (the sum of the distances of the zones
// the hives chose), which must agree.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "map/island_graph.h"
#include "map/literal_search.h"
#include "platform/engine.h"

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
    for (int i = 0; i < nodes; ++i) {
        const bool hive = i % 4 == 1;
        names.push_back((hive ? "Beehive_" : "FlowerZone_") + std::to_string(i));
        const float x = 4.f * static_cast<float>(i % kColumns) + jitter(rng);
        const float z = 4.f * static_cast<float>(i / kColumns) + jitter(rng);
        objects.push_back({{"name", names.back()},
                           {"position", {x, 0, z}},
                           {"components",
                            {{{"type", "Vertex"},
                              {"_vertexType", hive ? "Beehive" : "FlowerZone"},
                              {"_isSelectable", true}}}}});
        list.push_back("/" + names.back() + ":Vertex");
    }
    objects.push_back(
        {{"name", "IslandGraph"},
         {"components",
          {{{"type", "IslandGraph"}, {"_maxAngleBetweenVertexes", 150}, {"_vertexes", list}}}}});
    log.sceneJson = nlohmann::json{{"objects", objects}}.dump();

    // Grid neighbours first, then diagonals until there are 2n.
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

    // Grow from the first hive: a random connection that touches the network, else any.
    std::vector<char> built(static_cast<size_t>(nodes), 0);
    built[1] = 1;
    std::shuffle(pairs.begin(), pairs.end(), rng);
    while (!pairs.empty()) {
        size_t pick = 0;
        while (pick < pairs.size() && !built[pairs[pick].first] && !built[pairs[pick].second]) ++pick;
        if (pick == pairs.size()) pick = 0;
        auto [a, b] = pairs[pick];
        pairs.erase(pairs.begin() + static_cast<std::ptrdiff_t>(pick));
        if (!built[a]) std::swap(a, b);  // dragged from the network outwards
        built[a] = built[b] = 1;
        log.connections.emplace_back(names[a], names[b]);
    }
    return log;
}

// A hive as the game has it: after every change it asks for the route to every linked flower zone
// and keeps the shortest, first found on ties.
struct BenchHive {
    Vertex* vertex = nullptr;
    Subscription subscription;
    Path farmed;
    double* checksum = nullptr;
    uint64_t* questions = nullptr;
    bool literal = false;

    void Plan(IslandGraph* graph) {
        const IslandGraph::Route* best = nullptr;
        float bestDistance = std::numeric_limits<float>::max();
        if (literal) {
            answers.clear();
            answers.reserve(graph->LinkedVertexes().size());  // kept in place: best points into it
        }
        for (const Ref<Vertex>& linked : graph->LinkedVertexes()) {
            Vertex* v = linked.get();
            if (!v || v == vertex || v->GetVertexType() != VertexType::FlowerZone) continue;
            ++*questions;
            const IslandGraph::Route& route =
                literal ? AskLiteral(graph, v) : graph->FindShortestRoute(vertex, v);
            if (!route.reachable) continue;
            if (route.length < bestDistance) {
                best = &route;
                bestDistance = route.length;
            }
        }
        if (!best) {
            farmed = nullptr;  // the bees farm their default paths
            return;
        }
        *checksum += bestDistance;
        farmed = best->path;  // every bee of the hive gets this one object
    }

    // The same question put to a fresh literal search, the route measured along its nodes.
    std::vector<IslandGraph::Route> answers;
    const IslandGraph::Route& AskLiteral(IslandGraph* graph, Vertex* v) {
        LiteralSearch search(*graph->CurrentGraph());
        IslandGraph::Route& asked = answers.emplace_back();
        asked.path = graph->ParsePath(search.FindShortestPath(vertex->name(), v->name()));
        asked.length = graph->CalculatePathDistance(asked.path);
        asked.reachable = !asked.path->empty();
        return asked;
    }
};

void RunReplay(benchmark::State& state, bool literal) {
    const int nodes = static_cast<int>(state.range(0));
    const ReplayLog log = MakeReplay(nodes);
    double totalMs = 0;
    double checksum = 0;
    uint64_t questions = 0;
    uint64_t searches = 0;
    uint64_t paths = 0;
    int64_t iterations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        if (!engine->LoadSceneFromJson(log.sceneJson, "bench")) {
            state.SkipWithError(engine->lastLoadError().c_str());
            return;
        }
        GameObject* holder = engine->activeScene()->Find("IslandGraph");
        IslandGraph* graph = holder->GetComponent<IslandGraph>();
        std::vector<std::unique_ptr<BenchHive>> hives;
        checksum = 0;
        questions = 0;
        for (int i = 1; i < nodes; i += 4) {
            auto hive = std::make_unique<BenchHive>();
            hive->vertex =
                engine->activeScene()->Find("Beehive_" + std::to_string(i))->GetComponent<Vertex>();
            hive->checksum = &checksum;
            hive->questions = &questions;
            hive->literal = literal;
            BenchHive* raw = hive.get();
            hive->subscription =
                hive->vertex->CheckLinkedVertexAction.Subscribe([raw](IslandGraph* g) { raw->Plan(g); });
            hives.push_back(std::move(hive));
        }
        state.ResumeTiming();

        const auto begin = std::chrono::steady_clock::now();
        for (const auto& [first, second] : log.connections) graph->LoadConnection(first, second);
        const auto end = std::chrono::steady_clock::now();
        totalMs += std::chrono::duration<double, std::milli>(end - begin).count();
        ++iterations;
        searches = graph->Routes().searchCount();
        paths = graph->Routes().pathCount();

        state.PauseTiming();
        hives.clear();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["ms_total"] = totalMs / static_cast<double>(iterations);
    state.counters["checksum"] = checksum;
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["connections"] = static_cast<double>(log.connections.size());
    if (!literal) {
        state.counters["searches"] = static_cast<double>(searches);
        state.counters["paths_made"] = static_cast<double>(paths);
    }
}

void BM_IslandReplay(benchmark::State& state) {
    RunReplay(state, false);
}
BENCHMARK(BM_IslandReplay)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_IslandReplayReference(benchmark::State& state) {
    RunReplay(state, true);
}
BENCHMARK(BM_IslandReplayReference)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
