/*
 * Drives an island graph through connections, drags and replayed log entries, and checks what it
 * then reports. Islands are described as node lists, turned into JSON and loaded into a test game.
 * The probe stands in for the rest of the game, so its journal shows which outward calls were made
 * and in what order, while the linked nodes, graph version and routes show the inner state. Table
 * tests load a new game for each case so that connections cannot carry over; the others use the
 * fixture, where Load has to come before anything that touches the graph.
 */
#include "map/island_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "map/island_graph_probe.h"
#include "map/island_json.h"
#include "support/test_game.h"

namespace hive {
namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own game and
// no connections.
class IslandGraphTest : public ::testing::Test {
  protected:
    // The ASSERT macros return from the enclosing function without a value, so this helper must be
    // void and hands the graph over through the member.
    void Load(const std::vector<NodeSpec>& nodes, float maxAngle = 150) {
        ASSERT_TRUE(game.LoadJson(IslandJson(nodes, maxAngle)));
        graph = game.Get<ProbeIslandGraph>("Graph");
        ASSERT_NE(graph, nullptr);
    }
    // Uses EXPECT because the function returns a value; an unknown name is recorded as a failure
    // and null is still returned.
    Vertex* V(const std::string& name) const {
        Vertex* v = game.Get<Vertex>(name);
        EXPECT_NE(v, nullptr) << name;
        return v;
    }
    VertexPair Pair(const std::string& a, const std::string& b) const { return VertexPair(V(a), V(b)); }
    // Takes the same entry as an ordinary connection, which silently ignores a pair that is not
    // valid, so a mistake in a test's setup only shows in later expectations.
    void Connect(const std::string& a, const std::string& b) { graph->OnVertexConnected(Pair(a, b)); }
    // Gives the names joined by commas: an empty string means no route, while a route from a node
    // to itself is that single name.
    std::string Route(const std::string& a, const std::string& b) {
        return ProbeIslandGraph::Names(*graph->FindShortestPath(V(a), V(b)));
    }

    TestGame game;
    // Null until Load has found it in the game.
    ProbeIslandGraph* graph = nullptr;
};

// A small meadow: C and D above A and B, a far zone F, an unselectable hive U and a node X that the
// tests may close.
const std::vector<NodeSpec> kMeadow = {
    {"A", 0, 0},
    {"B", 7.9f, 0},
    {"C", 0, 6},
    {"D", 7.9f, 6},
    {"F", 20, 0, "FlowerZone"},
    {"U", 0, -6, "Beehive", false},
    {"X", 20, 6},
};

struct ValidityCase {
    const char* label;
    std::vector<std::pair<std::string, std::string>> before;
    std::string first, second;
    std::set<std::string> closed;
    bool expected;
};

// The two ends follow different rules: being selectable counts for the first, being an open end
// for the second. X and U therefore each appear once as the start and once as the finish.
TEST(IslandGraphValidity, ValidityOfAPair) {
    const std::vector<ValidityCase> cases = {
        {"fresh pair", {}, "A", "B", {}, true},
        {"fresh pair, dragged the other way", {}, "B", "A", {}, true},
        {"already connected", {{"A", "B"}}, "A", "B", {}, false},
        {"already connected, asked the other way", {{"A", "B"}}, "B", "A", {}, false},
        {"connected elsewhere does not matter", {{"A", "C"}}, "A", "B", {}, true},
        {"closed end", {}, "A", "X", {"X"}, false},
        {"a closed node may start a drag", {}, "X", "A", {"X"}, true},
        {"unselectable start", {}, "U", "A", {}, false},
        {"unselectable node that is an open end", {}, "A", "U", {}, true},
    };
    for (const ValidityCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestGame fresh;
        ASSERT_TRUE(fresh.LoadJson(IslandJson(kMeadow)));
        auto* g = fresh.Get<ProbeIslandGraph>("Graph");
        for (const auto& [a, b] : c.before)
            g->OnVertexConnected(VertexPair(fresh.Get<Vertex>(a), fresh.Get<Vertex>(b)));
        // Set only after the earlier connections are made, so a closed end affects nothing but the
        // pair under test.
        g->closedEnds = c.closed;
        const VertexPair pair(fresh.Get<Vertex>(c.first), fresh.Get<Vertex>(c.second));
        EXPECT_EQ(g->IsCorrectConnection(pair), c.expected);

        // Accepting does exactly what validity says.
        const size_t linkedBefore = g->LinkedVertexes().size();
        const uint64_t versionBefore = g->GraphVersion();
        g->OnVertexConnected(pair);
        // An accepted pair raises the version by exactly one, and a refused one leaves it alone.
        EXPECT_EQ(g->GraphVersion(), versionBefore + (c.expected ? 1 : 0));
        // Only refusals have a fixed count here: an accepted pair adds two nodes when both are
        // new, but just B when A is already linked to C.
        if (!c.expected) {
            EXPECT_EQ(g->LinkedVertexes().size(), linkedBefore);
        }
    }
}

TEST_F(IslandGraphTest, NodesThatAreNotOnTheIslandAreNeverCorrect) {
    Load(kMeadow);
    GameObject* stray = game.engine().CreateObject("Stray");
    Vertex* outsider = stray->AddComponent<Vertex>();
    // Selectable, so the refusals below cannot be put down to an unselectable start; what is left
    // is that the graph does not list this node.
    outsider->SetIsSelectable(true);
    EXPECT_FALSE(graph->IsCorrectConnection(VertexPair(V("A"), outsider)));
    EXPECT_FALSE(graph->IsCorrectConnection(VertexPair(outsider, V("A"))));
    EXPECT_FALSE(graph->IsCorrectConnection(VertexPair(V("A"), nullptr)));
    graph->OnVertexConnected(VertexPair(outsider, V("A")));
    EXPECT_TRUE(graph->journal.empty());
    EXPECT_TRUE(graph->LinkedVertexes().empty());
}

// The expected text lists segments as pairs of names, so a splitting node appears twice: "A,K,K,B"
// means A to K, then K to B.
struct SegmentCase {
    const char* label;
    std::vector<NodeSpec> extra;  // besides A at (0, 0) and B at (10, 0), listed after them
    float maxAngle;
    std::string expected;
    bool extraFirst = false;  // list the extra nodes before A and B
};

// A node splits a segment when it is nearer the middle than the ends and its angle exceeds the
// threshold; each part is then tried again. With K and J, the middle of A to B is (5, 0): K is 1
// away and J about 2.6, so K splits first. The middle of A to K is (2.5, 0.5), where J is 0.1 away
// and sees the ends at about 176 degrees, so it splits that part. K to B has nothing nearer and
// stays whole.
TEST(IslandGraphSegments, SegmentingADrag) {
    // K at (5, 1) sees A and B at about 157.4 degrees, at (5, 5) at exactly 90, at (5, 0) at 180.
    const std::vector<SegmentCase> cases = {
        {"above the threshold", {{"K", 5, 1}}, 150, "A,K,K,B"},
        {"below the threshold", {{"K", 5, 1}}, 160, "A,B"},
        // A node that sees the ends at a right angle is as near the middle as they are: listed first,
        // it wins the tie.
        {"right angle, at the threshold", {{"K", 5, 5}}, 90, "A,B", true},
        {"right angle, just below the angle", {{"K", 5, 5}}, 89.99f, "A,K,K,B", true},
        {"on the line sees 180 degrees", {{"K", 5, 0}}, 170, "A,K,K,B"},
        {"on the line, at a threshold of 180", {{"K", 5, 0}}, 180, "A,B"},
        {"nothing nearer the middle than the ends", {{"K", 30, 30}}, 0, "A,B"},
        {"unselectable and unlinked nodes split too", {{"K", 5, 1, "FlowerZone", false}}, 150, "A,K,K,B"},
        {"split again inside a part", {{"K", 5, 1}, {"J", 2.5f, 0.6f}}, 150, "A,J,J,K,K,B"},
        {"equally near the middle: the first listed wins", {{"K", 5, 1}, {"L", 5, -1}}, 150, "A,K,K,B"},
        {"equally near the middle: listed first", {{"L", 5, -1}, {"K", 5, 1}}, 150, "A,L,L,B", true},
    };
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<NodeSpec> nodes = {{"A", 0, 0}, {"B", 10, 0}};
        nodes.insert(c.extraFirst ? nodes.begin() : nodes.end(), c.extra.begin(), c.extra.end());
        TestGame fresh;
        ASSERT_TRUE(fresh.LoadJson(IslandJson(nodes, c.maxAngle)));
        auto* g = fresh.Get<ProbeIslandGraph>("Graph");
        g->OnTwoVertexSelected(fresh.Get<Vertex>("A"), fresh.Get<Vertex>("B"));
        EXPECT_EQ(ProbeIslandGraph::Names(g->NewConnections()), c.expected);
        // The whole journal is compared, so a drag must give one preview and neither log nor draw
        // a connection.
        EXPECT_EQ(g->journal, std::vector<std::string>{"preview " + c.expected});
    }
}

// The result is one segment from A to itself, not an empty list.
TEST_F(IslandGraphTest, FingerOnTheStartNodeGivesTheNodeTwice) {
    Load(kMeadow);
    graph->OnTwoVertexSelected(V("A"), V("A"));
    EXPECT_EQ(ProbeIslandGraph::Names(graph->NewConnections()), "A,A");
}

TEST_F(IslandGraphTest, OneAcceptedConnectionInOrder) {
    Load(kMeadow);
    // Links two nodes beforehand, so the test can show that a new connection also triggers the
    // check on nodes linked earlier, in the order they were linked.
    Connect("C", "D");
    graph->journal.clear();

    std::vector<Subscription> subscriptions;
    for (const char* name : {"A", "B", "C", "D"}) {
        Vertex* v = V(name);
        // Runs in the middle of accepting the connection. The linked list already holds both ends,
        // but the route is still empty because the graph is rebuilt later. Asking this early must
        // not leave a stale answer for the checks that follow.
        subscriptions.push_back(v->VertexLinked.Subscribe([this, v](Vertex* other) {
            graph->journal.push_back(v->name() + " linked " + other->name() + " [" +
                                     ProbeIslandGraph::Names(graph->LinkedVertexes()) + "] route " +
                                     Route("A", "B"));
        }));
        // These checks come after the rebuild, so each listener can already rely on the new route.
        subscriptions.push_back(v->CheckLinkedVertexAction.Subscribe([this, v](IslandGraph* g) {
            EXPECT_EQ(g, graph);
            graph->journal.push_back("check " + v->name() + " route " + Route("A", "B"));
        }));
    }
    Connect("A", "B");
    const std::vector<std::string> expected = {
        "log A,B",
        "line A,B",
        "A linked B [C,D,A,B] route ",  // the graph is not rebuilt yet
        "B linked A [C,D,A,B] route ",
        "check C route A,B",
        "check D route A,B",
        "check A route A,B",
        "check B route A,B",
    };
    EXPECT_EQ(graph->journal, expected);
    EXPECT_EQ(V("A")->islandGraph(), graph);
    // F took part in no connection, so it has not been given a graph.
    EXPECT_EQ(V("F")->islandGraph(), nullptr);
    // 7.9 units of length weigh 7.
    EXPECT_EQ(graph->ConnectionWeight(V("A"), V("B")), 7.f);
    EXPECT_EQ(graph->ConnectionWeight(V("B"), V("A")), 7.f);
}

TEST_F(IslandGraphTest, ReplayIsNotLoggedAndAConnectedPairIsIgnored) {
    Load(kMeadow);
    // Records the flag as a listener sees it during the event; afterwards it has already been
    // reset.
    std::vector<bool> loadingSeen;
    Subscription s =
        V("A")->VertexLinked.Subscribe([&](Vertex*) { loadingSeen.push_back(graph->isLoadConnection); });

    graph->LoadConnection("A", "B");
    EXPECT_FALSE(graph->isLoadConnection);
    EXPECT_EQ(loadingSeen, std::vector<bool>{true});
    EXPECT_EQ(graph->journal, std::vector<std::string>{"line A,B"});
    EXPECT_EQ(Route("A", "B"), "A,B");

    // A repeated entry is ignored in either direction: no line, no event and no new version.
    graph->LoadConnection("A", "B");
    graph->LoadConnection("B", "A");
    EXPECT_EQ(graph->journal, std::vector<std::string>{"line A,B"});
    EXPECT_EQ(loadingSeen.size(), 1u);
    EXPECT_EQ(graph->GraphVersion(), 1u);

    // A bought connection after the replay is logged again.
    Connect("B", "D");
    // The journal is now the replayed line, then the log entry for B and D, then their line, which
    // is why the log entry sits at index 1.
    EXPECT_EQ(graph->journal.back(), "line B,D");
    EXPECT_EQ(graph->journal[1], "log B,D");
}

TEST_F(IslandGraphTest, ReplayedNamesTheIslandDoesNotHaveAreSkipped) {
    Load(kMeadow);
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"A", "Nowhere"}, {"Nowhere", "A"}, {"", ""}, {"A", ""}, {"a", "b"}, {"A-B", ""}, {"A B", "C"},
    };
    // One known name is not enough: A must stay unlinked when its partner is missing. Names are
    // matched by case, so "a" and "b" do not find A and B.
    for (const auto& [first, second] : entries) graph->LoadConnection(first, second);
    EXPECT_TRUE(graph->journal.empty());
    EXPECT_TRUE(graph->LinkedVertexes().empty());
    // The graph does not exist until a first connection is accepted.
    EXPECT_EQ(graph->CurrentGraph(), nullptr);
    EXPECT_FALSE(graph->isLoadConnection);

    // The rest of the log still replays.
    graph->LoadConnection("A", "B");
    EXPECT_EQ(ProbeIslandGraph::Names(graph->LinkedVertexes()), "A,B");
}

TEST_F(IslandGraphTest, ShortestPathsAsPathsOfNodes) {
    Load(kMeadow);
    EXPECT_TRUE(graph->FindShortestPath(V("A"), V("B"))->empty()) << "no graph yet";
    // Leaves two separate groups, A-B-D and F-X, with C linked to nothing.
    Connect("A", "B");
    Connect("B", "D");
    Connect("F", "X");
    EXPECT_EQ(Route("A", "D"), "A,B,D");
    EXPECT_EQ(Route("D", "A"), "D,B,A");
    EXPECT_EQ(Route("A", "X"), "") << "another group";
    EXPECT_EQ(Route("A", "C"), "") << "unlinked";
    EXPECT_EQ(Route("A", "A"), "A");
    EXPECT_EQ(Route("C", "C"), "C") << "every node is in the graph";

    EXPECT_EQ(graph->CalculatePathDistance(EmptyPath()), 0.f);
    EXPECT_EQ(graph->CalculatePathDistance(Path()), 0.f);
    EXPECT_EQ(graph->CalculatePathDistance(MakePath({V("A")})), 0.f);
    // Untruncated, the last leg first: 6 + 7.9, not the weights 6 + 7.
    const Path route = graph->FindShortestPath(V("A"), V("D"));
    EXPECT_EQ(graph->CalculatePathDistance(route), 6.f + 7.9f);
    EXPECT_EQ(graph->CalculatePathDistance(MakePath({V("A"), V("B"), V("D")})), 6.f + 7.9f);
    // A and D are not connected here; the distance is measured straight between neighbours in the
    // path, whether or not a line joins them.
    EXPECT_EQ(graph->CalculatePathDistance(MakePath({V("A"), V("D")})), NodeDistance(*V("A"), *V("D")));

    // A name the island lacks is dropped and the remaining nodes keep their order.
    EXPECT_EQ(ProbeIslandGraph::Names(*graph->ParsePath({"A", "Nowhere", "D"})), "A,D");
}

TEST_F(IslandGraphTest, ARouteKeepsItsObjectUntilItChanges) {
    Load(kMeadow);
    Connect("A", "B");
    Connect("B", "D");
    // Paths are compared as objects in this test, so equality means the same path was handed out,
    // not merely one with equal nodes.
    const Path first = graph->FindShortestPath(V("A"), V("D"));
    EXPECT_EQ(graph->FindShortestPath(V("A"), V("D")), first) << "asked twice";

    Connect("C", "D");  // reaches C, leaves the route to D alone
    // The version has changed, yet the route still has the same nodes, so the earlier object must
    // be returned.
    EXPECT_EQ(graph->FindShortestPath(V("A"), V("D")), first);
    EXPECT_EQ(Route("A", "C"), "A,B,D,C");

    Connect("A", "D");  // 9.9 long, weight 9: shorter than 7 + 6
    const Path direct = graph->FindShortestPath(V("A"), V("D"));
    EXPECT_NE(direct, first);
    EXPECT_EQ(ProbeIslandGraph::Names(*direct), "A,D");
    EXPECT_EQ(ProbeIslandGraph::Names(*first), "A,B,D") << "a path handed out never changes";
}

TEST_F(IslandGraphTest, ARouteComesWithItsLengthAndWhetherItExists) {
    Load(kMeadow);
    const IslandGraph::Route& none = graph->FindShortestRoute(V("A"), V("B"));
    EXPECT_FALSE(none.reachable) << "no graph yet";
    // The path can be dereferenced even when there is no route.
    EXPECT_TRUE(none.path->empty());
    EXPECT_EQ(none.length, 0.f);

    Connect("A", "B");
    Connect("B", "D");
    Connect("F", "X");
    struct Case {
        const char *from, *to;
        bool reachable;
        float length;
    };
    // Length alone cannot tell the cases apart: A to A and A to X both give 0, but only the first
    // is reachable.
    const Case cases[] = {
        {"A", "D", true, 6.f + 7.9f}, {"D", "A", true, 7.9f + 6.f}, {"A", "A", true, 0.f},
        {"A", "X", false, 0.f},       {"A", "C", false, 0.f},
    };
    for (const Case& c : cases) {
        const IslandGraph::Route& route = graph->FindShortestRoute(V(c.from), V(c.to));
        EXPECT_EQ(route.path, graph->FindShortestPath(V(c.from), V(c.to))) << c.from << c.to;
        EXPECT_EQ(route.reachable, c.reachable) << c.from << c.to;
        EXPECT_EQ(route.length, c.length) << c.from << c.to;
    }

    Connect("A", "D");  // the direct line is shorter: the kept length follows the new route
    const IslandGraph::Route& direct = graph->FindShortestRoute(V("A"), V("D"));
    EXPECT_EQ(ProbeIslandGraph::Names(*direct.path), "A,D");
    // The length is the true distance, about 9.92, not the truncated weight 9.
    EXPECT_EQ(direct.length, NodeDistance(*V("A"), *V("D")));
}

TEST_F(IslandGraphTest, OneSearchPerStartAndGraphVersion) {
    Load(kMeadow);
    Connect("A", "B");
    Connect("B", "D");
    Connect("D", "C");
    // The counter keeps running over the graph's life, so only its growth is compared.
    const uint64_t before = graph->Routes().searchCount();
    for (int round = 0; round < 3; ++round) {
        for (const char* to : {"A", "B", "C", "D", "F", "X"}) graph->FindShortestPath(V("A"), V(to));
    }
    // Eighteen questions from A cost one search, including those for F and X, which cannot be
    // reached.
    EXPECT_EQ(graph->Routes().searchCount(), before + 1);
}

// A length of 0.5 truncates to weight 0, which counts as no connection. Both nodes join the linked
// list, yet no route runs between them and the same pair is still accepted as correct.
TEST_F(IslandGraphTest, TwoNodesLessThanAUnitApartStayConnectable) {
    Load({{"A", 0, 0}, {"B", 0.5f, 0}});
    Connect("A", "B");
    EXPECT_EQ(ProbeIslandGraph::Names(graph->LinkedVertexes()), "A,B");
    EXPECT_EQ(graph->ConnectionWeight(V("A"), V("B")), 0.f);
    EXPECT_TRUE(graph->IsCorrectConnection(Pair("A", "B")));
    EXPECT_EQ(Route("A", "B"), "");
}

}  // namespace
}  // namespace hive
