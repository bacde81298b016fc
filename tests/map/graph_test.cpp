/*
 * Checks Graph and DijkstraAlgorithm in three ways: by hand-made cases with known answers, against
 * LiteralSearch on random graphs, and against all-pairs distances computed here. The last check
 * also supports the second, since agreeing with LiteralSearch proves little unless the routes are
 * shortest. Build fills a RandomGraph and CrossCheck compares the two searches on it record by
 * record, including how ties are settled. SearchFrom has to run before PathTo, which answers from
 * the records of the latest search.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "map/graph.h"
#include "map/literal_search.h"

namespace hive {
namespace {

using Path = std::vector<std::string>;

// One connection by the names of its ends. A name may be absent from the graph, which is how the
// cases for missing ends are written.
struct EdgeSpec {
    std::string first;
    std::string second;
    float weight;
};

void Fill(Graph& graph, const std::vector<std::string>& names, const std::vector<EdgeSpec>& edges) {
    // All vertices go in before the edges, because an edge whose end is not there yet would add
    // nothing. Their order matters too: it settles ties between vertices at equal distance.
    for (const std::string& name : names) graph.AddVertex(name);
    for (const EdgeSpec& edge : edges) graph.AddEdge(edge.first, edge.second, edge.weight);
}

struct PathCase {
    const char* what;
    std::vector<std::string> vertices;
    std::vector<EdgeSpec> edges;
    std::string start;
    std::string finish;
    // Empty when there is no route or a name is missing; a start that equals the finish gives that
    // one name.
    Path expected;
};

const float kInf = std::numeric_limits<float>::infinity();

TEST(DijkstraAlgorithm, EdgeCases) {
    // Weights are summed as floats. In the case with more hops, A to C to B costs 1 + 1 = 2 and
    // beats the direct 10. FLT_MAX is about 3.4e38, so a single edge of 3e38 still counts, while
    // two of them overflow to infinity and give no route.
    const PathCase cases[] = {
        {"start equals finish", {"A", "B"}, {{"A", "B", 1}}, "A", "A", {"A"}},
        {"start equals finish, no edges", {"A"}, {}, "A", "A", {"A"}},
        {"finish in another component", {"A", "B", "C", "D"}, {{"A", "B", 1}, {"C", "D", 1}}, "A", "D", {}},
        {"longer hop count, shorter route",
         {"A", "B", "C"},
         {{"A", "B", 10}, {"A", "C", 1}, {"C", "B", 1}},
         "A",
         "B",
         {"A", "C", "B"}},
        // S reaches A and B at 1 each; B was added first, so B is settled first and F keeps it,
        // although the edges would offer A first.
        {"tie at selection: earlier-added vertex wins",
         {"S", "B", "A", "F"},
         {{"S", "A", 1}, {"A", "F", 1}, {"S", "B", 1}, {"B", "F", 1}},
         "S",
         "F",
         {"S", "B", "F"}},
        {"tie at selection, other order",
         {"S", "A", "B", "F"},
         {{"S", "B", 1}, {"B", "F", 1}, {"S", "A", 1}, {"A", "F", 1}},
         "S",
         "F",
         {"S", "A", "F"}},
        // A is reached directly at 2 before B (settled at 1) offers 1 + 1 = 2: the first stays.
        {"tie at relaxation: first predecessor stays",
         {"S", "B", "A"},
         {{"S", "A", 2}, {"S", "B", 1}, {"B", "A", 1}},
         "S",
         "A",
         {"S", "A"}},
        {"tie at relaxation, reached through the middle first",
         {"S", "M", "A", "F"},
         {{"S", "M", 1}, {"M", "F", 2}, {"S", "A", 2}, {"A", "F", 1}},
         "S",
         "F",
         {"S", "M", "F"}},
        {"missing start", {"A", "B"}, {{"A", "B", 1}}, "Nope", "B", {}},
        {"missing finish", {"A", "B"}, {{"A", "B", 1}}, "A", "Nope", {}},
        {"missing start and finish, same name", {"A"}, {}, "Nope", "Nope", {}},
        {"duplicate edge",
         {"A", "B", "C"},
         {{"A", "B", 1}, {"A", "B", 1}, {"B", "C", 1}, {"A", "C", 3}},
         "A",
         "C",
         {"A", "B", "C"}},
        {"duplicate edge in both directions",
         {"A", "B", "C"},
         {{"A", "B", 2}, {"B", "A", 2}, {"A", "C", 2}, {"C", "A", 2}, {"B", "C", 1}},
         "B",
         "A",
         {"B", "A"}},
        {"repeated connection with a lower weight",
         {"A", "B", "C"},
         {{"A", "B", 5}, {"A", "C", 3}, {"A", "B", 1}},
         "A",
         "B",
         {"A", "B"}},
        {"names differ in case", {"A", "a", "B"}, {{"a", "B", 1}}, "A", "B", {}},
        {"names differ in case, lower", {"A", "a", "B"}, {{"a", "B", 1}}, "a", "B", {"a", "B"}},
        {"name in the wrong case is missing", {"A", "B"}, {{"A", "B", 1}}, "a", "B", {}},
        {"edge with a missing end adds nothing", {"A", "B"}, {{"A", "X", 1}, {"X", "B", 1}}, "A", "B", {}},
        {"repeated vertex name: lookups take the first",
         {"A", "X", "X"},
         {{"A", "X", 1}},
         "X",
         "A",
         {"X", "A"}},
        {"zero weight", {"A", "B", "C"}, {{"A", "B", 0}, {"B", "C", 0}}, "A", "C", {"A", "B", "C"}},
        // A sum that would reach the largest float never replaces the unreached mark.
        {"weight of the largest float is no route", {"A", "B"}, {{"A", "B", FLT_MAX}}, "A", "B", {}},
        {"sum overflowing to infinity is no route",
         {"A", "B", "C"},
         {{"A", "B", 3e38f}, {"B", "C", 3e38f}},
         "A",
         "C",
         {}},
        {"just below the largest float still counts", {"A", "B"}, {{"A", "B", 3e38f}}, "A", "B", {"A", "B"}},
        {"infinite weight is no route", {"A", "B"}, {{"A", "B", kInf}}, "A", "B", {}},
        {"NaN weight is no route", {"A", "B"}, {{"A", "B", std::nanf("")}}, "A", "B", {}},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        Graph graph;
        Fill(graph, c.vertices, c.edges);
        DijkstraAlgorithm search(graph);
        EXPECT_EQ(search.FindShortestPath(c.start, c.finish), c.expected);
        // The yardstick answers the same cases, so a mistake it shared with the real search would
        // show here against the written answer.
        EXPECT_EQ(LiteralSearch(graph).FindShortestPath(c.start, c.finish), c.expected);
        // A fresh object, so that PathTo has to work from its own SearchFrom and can't lean on
        // records left by FindShortestPath above.
        DijkstraAlgorithm single(graph);
        single.SearchFrom(c.start);
        EXPECT_EQ(single.PathTo(c.finish), c.expected);
    }
}

TEST(Graph, AddEdgeWithAMissingNameAddsNeitherDirection) {
    Graph graph;
    // The third edge names "b", which is not "B": lookups respect case, so it counts as a missing
    // end like the other two.
    Fill(graph, {"A", "B"}, {{"A", "Missing", 1}, {"Missing", "B", 1}, {"A", "b", 1}});
    EXPECT_TRUE(graph.FindVertex("A")->Edges().empty());
    EXPECT_TRUE(graph.FindVertex("B")->Edges().empty());

    graph.AddEdge("A", "B", 2.5f);
    const auto& fromA = graph.FindVertex("A")->Edges();
    const auto& fromB = graph.FindVertex("B")->Edges();
    ASSERT_EQ(fromA.size(), 1u);
    ASSERT_EQ(fromB.size(), 1u);
    // Compared by address: an edge leads to the graph's own vertex, not to a copy with the same
    // name.
    EXPECT_EQ(&fromA[0].ConnectedVertex(), graph.FindVertex("B"));
    EXPECT_EQ(&fromB[0].ConnectedVertex(), graph.FindVertex("A"));
    EXPECT_EQ(fromA[0].EdgeWeight(), 2.5f);
}

TEST(Graph, VerticesKeepTheirAddressesAndTheFirstOfARepeatedNameIsFound) {
    Graph graph;
    GraphVertex& first = graph.AddVertex("Hive");
    // A thousand additions make the vertex list grow many times. Edges and callers hold on to
    // vertices by address, so the first one must not move when that happens.
    for (int i = 0; i < 1000; ++i) graph.AddVertex(std::string("Zone").append(std::to_string(i)));
    GraphVertex& repeat = graph.AddVertex("Hive");
    EXPECT_EQ(graph.FindVertex("Hive"), &first);
    EXPECT_NE(&repeat, &first);
    // Vertices come back in the order they were added, which the tie rule and the index-based
    // checks below rely on.
    EXPECT_EQ(graph.Vertices().front().get(), &first);
    EXPECT_EQ(graph.Vertices().back().get(), &repeat);
    EXPECT_EQ(first.ToString(), "Hive");
    EXPECT_EQ(graph.FindVertex("hive"), nullptr);

    // Moving the graph hands over the vertices without relocating them, so pointers taken earlier
    // still find their vertex in the new graph.
    Graph moved = std::move(graph);
    EXPECT_EQ(moved.FindVertex("Hive"), &first);
}

// Things the island never builds but a careless caller could: none may hang or crash.
TEST(DijkstraAlgorithm, ForeignVerticesAndNegativeWeightsAreSafe) {
    Graph graph;
    // The edge of -5 runs both ways, which makes a loop that gets cheaper. From S, X is reached at
    // 1 and Y at 1 - 5 = -4; going back from Y offers X -4 - 5 = -9, so X takes Y as its
    // predecessor while Y still names X.
    Fill(graph, {"S", "X", "Y"}, {{"S", "X", 1}, {"X", "Y", -5}});
    GraphVertex outsider("Outsider");
    // Added on the vertex itself, so no name lookup stops it, and it runs one way only.
    graph.FindVertex("S")->AddEdge(outsider, 1);  // leads outside the graph: ignored
    Graph other;
    // The same name as a vertex of the searched graph but a different object: searches by pointer
    // must go by identity, not by name.
    const GraphVertex& otherS = other.AddVertex("S");

    DijkstraAlgorithm search(graph);
    EXPECT_EQ(search.FindShortestPath(&outsider, graph.FindVertex("S")), Path{});
    EXPECT_EQ(search.FindShortestPath(graph.FindVertex("S"), &outsider), Path{});
    EXPECT_EQ(search.FindShortestPath(&otherS, &otherS), Path{});
    EXPECT_EQ(search.FindShortestPath(nullptr, nullptr), Path{});
    EXPECT_EQ(search.PathTo("S"), Path{});  // the failed search left no start behind

    // X and Y end up as each other's predecessors; the walk back gives up instead of looping.
    ASSERT_TRUE(search.SearchFrom("S"));
    EXPECT_EQ(search.PathTo("Y"), Path{});
    // The start is still answered, because its own path doesn't pass through the loop between X
    // and Y.
    EXPECT_EQ(search.PathTo("S"), (Path{"S"}));
    LiteralSearch literal(graph);
    EXPECT_EQ(literal.FindShortestPath("S", "Y"), Path{});
}

// ---- Cross-check against the literal search on many random graphs ----

uint32_t Bits(float value) {
    // Comparing bits is stricter than ==: it tells 0 from -0, and it lets two NaNs with the same
    // bits match, which == never does.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The graph owns the vertices; the list borrows them in the order they were added, so index i
// means the same vertex in both. Repeated names make this list necessary, since a lookup by name
// finds only the first.
struct RandomGraph {
    Graph graph;
    std::vector<GraphVertex*> vertices;
};

// SmallIntegers draws weights from 1 to 3. Hostile starts from the same range and replaces about
// one weight in four with a value from a table of awkward ones.
enum class Weights { SmallIntegers, Hostile };

// Small integer weights on few distinct values give many equal-length routes; vertices fall into
// a few groups that are never joined; some connections are repeated; some names repeat or differ
// only in case.
void Build(RandomGraph& out, std::mt19937& rng, Weights weights) {
    const int n = std::uniform_int_distribution<int>(1, 24)(rng);
    const int groups = std::uniform_int_distribution<int>(1, 3)(rng);
    std::vector<int> group(n);
    std::vector<std::string> names(n);
    for (int i = 0; i < n; ++i) {
        group[i] = std::uniform_int_distribution<int>(0, groups - 1)(rng);
        const int roll = std::uniform_int_distribution<int>(0, 19)(rng);
        // One name in twenty is copied from an earlier vertex. The first vertex has none to copy
        // and falls through to a name of its own.
        if (roll == 0 && i > 0) {
            names[i] = names[std::uniform_int_distribution<int>(0, i - 1)(rng)];
        } else if (roll == 1) {
            names[i] = std::string("v").append(std::to_string(i));
        } else {
            names[i] = std::string("V").append(std::to_string(i));
        }
        // The pointer stays good while more vertices are added, because the graph never moves
        // them.
        out.vertices.push_back(&out.graph.AddVertex(names[i]));
    }
    // An upper bound on the connections tried: with 24 vertices up to 72 are drawn, and those
    // between different groups are dropped below.
    const int edgeCount = std::uniform_int_distribution<int>(0, n * 3)(rng);
    // Ten values, matching the index range 0 to 9 used below; a change to one needs a change to
    // the other.
    const float hostile[] = {1, 2, 0, -1, FLT_MAX, 3e38f, kInf, -kInf, std::nanf(""), 1e-45f};
    for (int e = 0; e < edgeCount; ++e) {
        // Both ends may come out the same, so loops from a vertex to itself are tested as well.
        const int a = std::uniform_int_distribution<int>(0, n - 1)(rng);
        const int b = std::uniform_int_distribution<int>(0, n - 1)(rng);
        if (group[a] != group[b]) continue;
        float w = static_cast<float>(std::uniform_int_distribution<int>(1, 3)(rng));
        // The second draw happens only for Hostile, so the same seed gives different graphs for
        // the two kinds of weights.
        if (weights == Weights::Hostile && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            w = hostile[std::uniform_int_distribution<int>(0, 9)(rng)];
        }
        // About one connection in six is added twice.
        const int copies = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? 2 : 1;
        for (int c = 0; c < copies; ++c) {
            // Both directions on the vertices themselves: a repeated name still gets its own edges.
            out.vertices[a]->AddEdge(*out.vertices[b], w);
            out.vertices[b]->AddEdge(*out.vertices[a], w);
        }
    }
}

void CrossCheck(Weights weights, uint32_t seed, int graphs) {
    // A fixed seed repeats the same graphs from run to run. The standard doesn't fix the algorithm
    // of uniform_int_distribution, though, so another standard library may build different ones.
    std::mt19937 rng(seed);
    int nonTrivialPaths = 0;
    for (int g = 0; g < graphs; ++g) {
        RandomGraph random;
        Build(random, rng, weights);
        const auto& vertices = random.vertices;
        LiteralSearch literal(random.graph);
        // This one searches once per start and then answers for each finish from the same records.
        DijkstraAlgorithm single(random.graph);
        // This one searches anew for each question but is reused throughout, so state left over
        // from an earlier search or start would show up as a wrong path.
        DijkstraAlgorithm perQuestion(random.graph);
        for (const GraphVertex* start : vertices) {
            ASSERT_TRUE(literal.Search(start));
            ASSERT_TRUE(single.SearchFrom(start));
            const auto& expected = literal.Infos();
            const auto& actual = single.Infos();
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                SCOPED_TRACE(testing::Message()
                             << "graph " << g << " from " << start->Name() << " record " << i);
                // Records are compared by position, so both searches have to list the vertices in
                // the same order.
                ASSERT_EQ(actual[i].Vertex, expected[i].vertex);
                ASSERT_EQ(actual[i].IsUnvisited, expected[i].isUnvisited);
                // Hostile weights can bring in infinities and signed zeros, so the sums must agree
                // to the last bit and not just compare equal.
                ASSERT_EQ(Bits(actual[i].EdgesWeightSum), Bits(expected[i].sum));
                ASSERT_EQ(actual[i].PreviousVertex, expected[i].previous);
            }
            for (const GraphVertex* finish : vertices) {
                const Path path = literal.GetPath(start, finish);
                ASSERT_EQ(single.PathTo(finish), path);
                ASSERT_EQ(perQuestion.FindShortestPath(start, finish), path);
                // More than two vertices means a route of at least two edges, where predecessors
                // and ties come into play.
                if (path.size() > 2) ++nonTrivialPaths;
            }
            // By name the first vertex of a repeated name answers; the literal lookup agrees.
            const GraphVertex* startByName = literal.FindVertex(start->Name());
            // This replaces the literal search's records for the start pointer, so it has to come
            // after the comparisons that read them.
            ASSERT_TRUE(literal.Search(startByName));
            for (const GraphVertex* finish : vertices) {
                ASSERT_EQ(perQuestion.FindShortestPath(start->Name(), finish->Name()),
                          literal.GetPath(startByName, literal.FindVertex(finish->Name())));
            }
        }
    }
    EXPECT_GT(nonTrivialPaths, graphs);  // the graphs are not all trivially small
}

TEST(DijkstraAlgorithm, AgreesWithTheLiteralSearchOnRandomGraphsFullOfTies) {
    CrossCheck(Weights::SmallIntegers, 20240611u, 400);
}

TEST(DijkstraAlgorithm, AgreesWithTheLiteralSearchOnHostileWeights) {
    CrossCheck(Weights::Hostile, 77u, 400);
}

// The literal search is only the yardstick if it finds shortest routes: check its distances and
// paths against all-pairs distances on small integer weights, where float sums are exact.
TEST(DijkstraAlgorithm, PathsAreShortestAndFollowRealEdges) {
    std::mt19937 rng(5u);
    for (int g = 0; g < 200; ++g) {
        RandomGraph random;
        Build(random, rng, Weights::SmallIntegers);
        const auto& v = random.vertices;
        const size_t n = v.size();
        // Stands for no route. Real distances are at most 23 edges of weight 3, or 69, and two
        // marks added together make 2 to the power 41, which fits a 64-bit long. Weights are
        // positive, so a sum with the mark in it never falls below the mark.
        const long kNone = 1L << 40;
        std::vector<std::vector<long>> dist(n, std::vector<long>(n, kNone));
        for (size_t i = 0; i < n; ++i) {
            // Zero to itself, so an edge from a vertex back to itself can't count as a distance.
            dist[i][i] = 0;
            for (const GraphEdge& e : v[i]->Edges()) {
                // Found by address, since names may repeat.
                size_t j = std::find(v.begin(), v.end(), &e.ConnectedVertex()) - v.begin();
                // Connections may be repeated with different weights; only the cheapest matters
                // for the distance.
                dist[i][j] = std::min(dist[i][j], static_cast<long>(e.EdgeWeight()));
            }
        }
        // The Floyd-Warshall method: after round k, each distance is the best using only the first
        // k + 1 vertices as stops in between. The loop over k must stay outermost for this to
        // hold.
        for (size_t k = 0; k < n; ++k)
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < n; ++j) dist[i][j] = std::min(dist[i][j], dist[i][k] + dist[k][j]);

        // Gives n for a null pointer or a vertex outside the graph, which the ASSERT_LT in the
        // walk below catches before it is used as an index.
        auto indexOf = [&](const GraphVertex* vertex) {
            return static_cast<size_t>(std::find(v.begin(), v.end(), vertex) - v.begin());
        };
        DijkstraAlgorithm search(random.graph);
        for (size_t s = 0; s < n; ++s) {
            search.SearchFrom(v[s]);
            const auto& infos = search.Infos();
            for (size_t f = 0; f < n; ++f) {
                const Path path = search.PathTo(v[f]);
                if (dist[s][f] == kNone) {
                    EXPECT_TRUE(path.empty());
                    continue;
                }
                ASSERT_FALSE(path.empty());
                EXPECT_EQ(path.front(), v[s]->Name());
                EXPECT_EQ(path.back(), v[f]->Name());
                // Record f belongs to v[f], because both follow the order in which the vertices
                // were added.
                EXPECT_EQ(infos[f].EdgesWeightSum, static_cast<float>(dist[s][f]));
                // Walk the predecessors back: every step is an edge that accounts for the distance.
                size_t steps = 1;
                // Starts at 1 to count the finish itself, so a route of two edges ends with 3, the
                // length of its path. Each checked step lowers the distance by a weight of at
                // least 1, so the walk can't go round in circles.
                for (size_t at = f; at != s; ++steps) {
                    const size_t from = indexOf(infos[at].PreviousVertex);
                    ASSERT_LT(from, n);
                    const auto& edges = v[from]->Edges();
                    const bool stepIsAnEdge =
                        std::any_of(edges.begin(), edges.end(), [&](const GraphEdge& e) {
                            // Both conditions must hold for the same edge: with repeated
                            // connections of different weights, only the cheaper one adds up to
                            // the recorded distance.
                            return &e.ConnectedVertex() == v[at] &&
                                   infos[from].EdgesWeightSum + e.EdgeWeight() == infos[at].EdgesWeightSum;
                        });
                    ASSERT_TRUE(stepIsAnEdge);
                    at = from;
                }
                EXPECT_EQ(path.size(), steps);
            }
        }
    }
}

}  // namespace
}  // namespace hive
