// Shortest paths on an island-sized graph: after every bought connection each beehive asks for its
// route to every linked flower zone. Compares the rules' linear-scan search, one heap search per
// question, and one heap search per hive answering all its zones.
//
// The island: 200 nodes on a 20 x 10 grid 4 units apart, each moved up to 1.2 units, joined to the
// right and lower neighbours and now and then diagonally; weights are the truncated lengths, so
// routes of equal length abound. Edges go in as the island graph adds them: the whole symmetric
// matrix, row by row, so every connection appears twice in each direction.

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "map/graph.h"
#include "map/literal_search.h"
#include "platform/math.h"

namespace hive {
namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kNodes = kColumns * kRows;

struct Island {
    std::vector<std::string> names;
    std::vector<float> matrix;  // kNodes x kNodes, 0 where no connection
    std::vector<int> hives;
    std::vector<int> zones;
};

const Island& TheIsland() {
    static const Island island = [] {
        Island result;
        std::mt19937 rng(1234u);
        std::uniform_real_distribution<float> jitter(-1.2f, 1.2f);
        std::vector<float> x(kNodes), z(kNodes);
        for (int i = 0; i < kNodes; ++i) {
            x[i] = 4.f * static_cast<float>(i % kColumns) + jitter(rng);
            z[i] = 4.f * static_cast<float>(i / kColumns) + jitter(rng);
            result.names.push_back((i % 3 == 0 ? "FlowerZone_" : "Beehive_") + std::to_string(i));
        }
        result.matrix.assign(kNodes * kNodes, 0.f);
        auto connect = [&](int a, int b) {
            const float w = static_cast<float>(TruncToInt(std::hypot(x[a] - x[b], z[a] - z[b])));
            result.matrix[a * kNodes + b] = w;
            result.matrix[b * kNodes + a] = w;
        };
        std::bernoulli_distribution diagonal(0.3);
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const int i = r * kColumns + c;
                if (c + 1 < kColumns) connect(i, i + 1);
                if (r + 1 < kRows) connect(i, i + kColumns);
                if (c + 1 < kColumns && r + 1 < kRows && diagonal(rng)) connect(i, i + kColumns + 1);
            }
        }
        for (int i = 0; i < kNodes; i += 3) result.zones.push_back(i);
        result.hives = {1, 47, 100, 152, 199};  // spread over the island, none of them a zone
        return result;
    }();
    return island;
}

void Build(Graph& graph, const Island& island) {
    for (const std::string& name : island.names) graph.AddVertex(name);
    for (int i = 0; i < kNodes; ++i) {
        for (int j = 0; j < kNodes; ++j) {
            const float w = island.matrix[i * kNodes + j];
            if (w > 0) graph.AddEdge(island.names[i], island.names[j], w);
        }
    }
}

void BM_BuildGraph(benchmark::State& state) {
    const Island& island = TheIsland();
    for (auto _ : state) {
        Graph graph;
        Build(graph, island);
        benchmark::DoNotOptimize(graph.Vertices().data());
    }
}
BENCHMARK(BM_BuildGraph)->Unit(benchmark::kMicrosecond);

// Every hive to every zone, a fresh literal search per question.
void BM_AllQuestionsLiteral(benchmark::State& state) {
    const Island& island = TheIsland();
    Graph graph;
    Build(graph, island);
    for (auto _ : state) {
        size_t names = 0;
        for (int hive : island.hives) {
            for (int zone : island.zones) {
                LiteralSearch search(graph);
                names += search.FindShortestPath(island.names[hive], island.names[zone]).size();
            }
        }
        benchmark::DoNotOptimize(names);
    }
    state.counters["questions"] = static_cast<double>(island.hives.size() * island.zones.size());
}
BENCHMARK(BM_AllQuestionsLiteral)->Unit(benchmark::kMicrosecond);

// Every hive to every zone, a fresh heap search per question.
void BM_AllQuestionsPerQuestion(benchmark::State& state) {
    const Island& island = TheIsland();
    Graph graph;
    Build(graph, island);
    for (auto _ : state) {
        size_t names = 0;
        for (int hive : island.hives) {
            for (int zone : island.zones) {
                DijkstraAlgorithm search(graph);
                names += search.FindShortestPath(island.names[hive], island.names[zone]).size();
            }
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_AllQuestionsPerQuestion)->Unit(benchmark::kMicrosecond);

// Every hive to every zone, one search per hive.
void BM_AllQuestionsSingleSource(benchmark::State& state) {
    const Island& island = TheIsland();
    Graph graph;
    Build(graph, island);
    std::vector<const GraphVertex*> hives, zones;
    for (int hive : island.hives) hives.push_back(graph.FindVertex(island.names[hive]));
    for (int zone : island.zones) zones.push_back(graph.FindVertex(island.names[zone]));
    DijkstraAlgorithm search(graph);
    for (auto _ : state) {
        size_t names = 0;
        for (const GraphVertex* hive : hives) {
            search.SearchFrom(hive);
            for (const GraphVertex* zone : zones) names += search.PathTo(zone).size();
        }
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_AllQuestionsSingleSource)->Unit(benchmark::kMicrosecond);

// The searches alone, without building any path.
void BM_OneSearchLiteral(benchmark::State& state) {
    const Island& island = TheIsland();
    Graph graph;
    Build(graph, island);
    const GraphVertex* start = graph.FindVertex(island.names[island.hives[0]]);
    LiteralSearch search(graph);
    for (auto _ : state) benchmark::DoNotOptimize(search.Search(start));
}
BENCHMARK(BM_OneSearchLiteral)->Unit(benchmark::kMicrosecond);

void BM_OneSearchHeap(benchmark::State& state) {
    const Island& island = TheIsland();
    Graph graph;
    Build(graph, island);
    const GraphVertex* start = graph.FindVertex(island.names[island.hives[0]]);
    DijkstraAlgorithm search(graph);
    for (auto _ : state) benchmark::DoNotOptimize(search.SearchFrom(start));
}
BENCHMARK(BM_OneSearchHeap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
