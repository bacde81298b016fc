// The island graph's routes against the rules taken literally: after every accepted connection a
// graph built from the whole matrix, row by row and by name, and a fresh linear-scan search for every
// question. Islands sit on a coarse lattice so that routes of equal length are everywhere, and hives
// sometimes skip a change, so cached searches are carried over several versions.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "map/island_graph.h"
#include "map/island_graph_probe.h"
#include "map/island_json.h"
#include "map/literal_search.h"
#include "support/test_game.h"

namespace hive {
namespace {

struct Variant {
    const char* label;
    int nodes;
    bool listSomeTwice;  // the graph lists a few nodes twice, so names repeat in the graph
    uint32_t seeds;
};

std::string Names(const Path& path) {
    return ProbeIslandGraph::Names(*path);
}

void CrossCheck(const Variant& variant, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<NodeSpec> nodes;
    std::vector<std::vector<int>> taken(8, std::vector<int>(8, 0));
    while (static_cast<int>(nodes.size()) < variant.nodes) {
        const int gx = static_cast<int>(rng() % 8), gz = static_cast<int>(rng() % 8);
        if (taken[gx][gz]) continue;
        taken[gx][gz] = 1;
        const int i = static_cast<int>(nodes.size());
        // Steps of 3 with a jitter of a quarter: many lengths truncate to the same weight.
        const float x = 3.f * gx + 0.25f * static_cast<float>(rng() % 3);
        const float z = 3.f * gz + 0.25f * static_cast<float>(rng() % 3);
        std::string name = "N";
        name += std::to_string(i);  // not "N" + ...: g++ 12 warns falsely about that at -O2
        nodes.push_back({name, x, z, rng() % 3 == 0 ? "Beehive" : "FlowerZone", true});
    }
    std::vector<std::string> order;
    for (const NodeSpec& n : nodes) order.push_back(n.name);
    if (variant.listSomeTwice) {
        for (int k = 0; k < 3; ++k)
            order.insert(order.begin() + rng() % order.size(), nodes[rng() % nodes.size()].name);
    }

    TestGame game;
    ASSERT_TRUE(game.LoadJson(IslandJson(nodes, 150, "ProbeIslandGraph", order)));
    auto* graph = game.Get<ProbeIslandGraph>("Graph");
    std::vector<Vertex*> listed;
    for (const std::string& name : order) listed.push_back(game.Get<Vertex>(name));

    // Near pairs mostly, a few long ones, each asked in a random direction.
    std::vector<std::pair<int, int>> candidates;
    for (int i = 0; i < variant.nodes; ++i) {
        for (int j = i + 1; j < variant.nodes; ++j) {
            const Vertex* a = game.Get<Vertex>(nodes[i].name);
            const Vertex* b = game.Get<Vertex>(nodes[j].name);
            if (NodeDistance(*a, *b) < 7.f || rng() % 12 == 0) candidates.emplace_back(i, j);
        }
    }
    std::shuffle(candidates.begin(), candidates.end(), rng);

    for (const auto& [i, j] : candidates) {
        Vertex* a = game.Get<Vertex>(nodes[i].name);
        Vertex* b = game.Get<Vertex>(nodes[j].name);
        if (rng() % 2) std::swap(a, b);
        graph->OnVertexConnected(VertexPair(a, b));
        if (rng() % 4 == 0) continue;  // the hives sit this change out

        Graph literal;
        for (Vertex* v : listed) literal.AddVertex(v->name());
        for (Vertex* from : listed) {
            for (Vertex* to : listed) {
                const float w = graph->ConnectionWeight(from, to);
                if (w > 0) literal.AddEdge(from->name(), to->name(), w);
            }
        }
        const uint64_t searchesBefore = graph->Routes().searchCount();
        int starts = 0;
        for (const NodeSpec& hive : nodes) {
            if (hive.type != "Beehive") continue;
            ++starts;
            Vertex* start = game.Get<Vertex>(hive.name);
            // The literal search settles everything it reaches before it reads a path, so one search
            // answers every finish as a search per question would.
            LiteralSearch search(literal);
            const GraphVertex* literalStart = search.FindVertex(hive.name);
            search.Search(literalStart);
            for (const NodeSpec& zone : nodes) {
                Vertex* finish = game.Get<Vertex>(zone.name);
                const Path route = graph->FindShortestPath(start, finish);
                const Path expected =
                    graph->ParsePath(search.GetPath(literalStart, search.FindVertex(zone.name)));
                ASSERT_EQ(Names(route), Names(expected))
                    << variant.label << " seed " << seed << " version " << graph->GraphVersion() << ": "
                    << hive.name << " to " << zone.name;
                ASSERT_EQ(graph->CalculatePathDistance(route), PathDistance(*route));
                ASSERT_EQ(graph->FindShortestPath(start, finish), route) << "asked again";
                // The length kept beside the route follows every change of the route.
                const IslandGraph::Route& kept = graph->FindShortestRoute(start, finish);
                ASSERT_EQ(kept.path, route);
                ASSERT_EQ(kept.reachable, !route->empty());
                ASSERT_EQ(kept.length, PathDistance(*route));
            }
        }
        ASSERT_LE(graph->Routes().searchCount(), searchesBefore + starts);
    }
}

TEST(IslandGraphRoutes, AgreeWithAFreshLiteralSearchForEveryQuestion) {
    const Variant variants[] = {
        {"small", 8, false, 16},
        {"medium", 20, false, 6},
        {"crowded", 32, false, 3},
        {"names listed twice", 16, true, 6},
    };
    for (const Variant& variant : variants) {
        for (uint32_t seed = 1; seed <= variant.seeds; ++seed) {
            CrossCheck(variant, seed);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace hive
