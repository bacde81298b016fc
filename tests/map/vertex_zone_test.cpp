/*
 * Loads small scenes from JSON text into a test game and checks how hive nodes and zones find each
 * other, how a zone switches its nodes, and what a node announces to its listeners. The first four
 * tests share one nested meadow, where parentage decides the zone; the type-change test builds a
 * flat island whose graph records calls in a journal. Objects are looked up by name after loading,
 * so names in the JSON and in the tests must change together. The last test needs no scene and
 * checks colour names alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "map/island_graph_probe.h"
#include "map/island_json.h"
#include "map/vertex.h"
#include "map/zone.h"
#include "map/zone_color.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Meadow groups hives; Inner is both a hive node and a zone of its own; Hidden starts inactive.
const char* kMeadow = R"({ "objects": [
  { "name": "Meadow", "components": [ { "type": "Zone", "_zoneCostRatio": 1.5 } ], "children": [
    { "name": "H1", "components": [ { "type": "Vertex", "_isSelectable": true } ] },
    { "name": "Inner", "components": [ { "type": "Zone", "_zoneCostRatio": 2 },
                                       { "type": "Vertex", "_isSelectable": true } ], "children": [
      { "name": "H3", "components": [ { "type": "Vertex" } ] } ] },
    { "name": "Hidden", "active": false, "children": [
      { "name": "H4", "components": [ { "type": "Vertex", "_isSelectable": true } ] } ] },
    { "name": "Group", "children": [
      { "name": "H5", "components": [ { "type": "Vertex", "_vertexType": "Beehive" } ] } ] } ] },
  { "name": "Loose", "components": [ { "type": "Vertex", "_vertexType": "FlowerZone" } ] }
] })";

std::string Names(const std::vector<Ref<Vertex>>& vertexes) {
    return ProbeIslandGraph::Names(vertexes);
}

TEST(VertexZone, EveryHiveTakesItsNearestZone) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kMeadow));
    Zone* meadow = game.Get<Zone>("Meadow");
    Zone* inner = game.Get<Zone>("Inner");
    // H5 sits under Group, which has no zone, so the lookup passes on up to Meadow, while H3 stops
    // at Inner. Loose has no zone above it and gets null.
    EXPECT_EQ(game.Get<Vertex>("H1")->Zone(), meadow);
    EXPECT_EQ(game.Get<Vertex>("Inner")->Zone(), inner) << "its own object first";
    EXPECT_EQ(game.Get<Vertex>("H3")->Zone(), inner);
    EXPECT_EQ(game.Get<Vertex>("H5")->Zone(), meadow);
    EXPECT_EQ(game.Get<Vertex>("Loose")->Zone(), nullptr);
    EXPECT_EQ(meadow->GetZoneRatio(), 1.5f);
    EXPECT_EQ(game.Get<Vertex>("Loose")->GetVertexType(), VertexType::FlowerZone);
    EXPECT_EQ(game.Get<Vertex>("H5")->GetVertexType(), VertexType::Beehive);
}

TEST(VertexZone, AZoneHoldsItsActiveNodesInHierarchyOrder) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kMeadow));
    // H4 is missing because its parent Hidden is inactive. A parent comes before its children, and
    // Inner's nodes count for Meadow as well, so H3 appears in both lists.
    EXPECT_EQ(Names(game.Get<Zone>("Meadow")->Vertexes()), "H1,Inner,H3,H5");
    EXPECT_EQ(Names(game.Get<Zone>("Inner")->Vertexes()), "Inner,H3");

    // A hive under an inactive object finds its zone once it is first active.
    game.Find("Hidden")->SetActive(true);
    EXPECT_EQ(game.Get<Vertex>("H4")->Zone(), game.Get<Zone>("Meadow"));
    EXPECT_EQ(Names(game.Get<Zone>("Meadow")->Vertexes()), "H1,Inner,H3,H5") << "collected once";
}

TEST(VertexZone, ClosingAndOpeningAZone) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kMeadow));
    Zone* meadow = game.Get<Zone>("Meadow");
    meadow->SetVertexesStatus(false);
    for (const char* name : {"H1", "Inner", "H3", "H5"})
        EXPECT_FALSE(game.Get<Vertex>(name)->IsSelectable()) << name;
    // H4 keeps the true from its JSON: it was inactive when Meadow gathered its nodes, so the
    // switch did not touch it.
    EXPECT_TRUE(game.Get<Vertex>("H4")->IsSelectable()) << "not one of the zone's nodes";
    meadow->SetVertexesStatus(true);
    for (const char* name : {"H1", "Inner", "H3", "H5"})
        EXPECT_TRUE(game.Get<Vertex>(name)->IsSelectable()) << name;
}

TEST(VertexZone, NotificationsReachOnlyTheirSubscribers) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(kMeadow));
    Vertex* h1 = game.Get<Vertex>("H1");
    Vertex* h3 = game.Get<Vertex>("H3");
    h1->LinkVertex(h3);  // nobody listens: nothing happens
    h1->CheckActions();

    // Declared before the subscriptions, so it outlives the callbacks that hold it by reference.
    std::vector<std::string> heard;
    Subscription linked =
        h1->VertexLinked.Subscribe([&](Vertex* other) { heard.push_back("linked " + other->name()); });
    Subscription check = h1->CheckLinkedVertexAction.Subscribe(
        [&](IslandGraph* graph) { heard.push_back(graph ? "check graph" : "check none"); });
    h1->LinkVertex(h3);
    h1->CheckActions();
    h3->LinkVertex(h1);
    // Linking from H3 adds no line, since both subscriptions are on H1. The check reports no graph
    // because the meadow has none.
    EXPECT_EQ(heard, (std::vector<std::string>{"linked H3", "check none"}));
}

TEST(VertexZone, AClearedFlowerZoneBecomesASelectableHiveAndEveryHivePlansAgain) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(IslandJson({{"A", 0, 0}, {"F", 5, 0, "FlowerZone", false}, {"B", 0, 5}})));
    auto* graph = game.Get<ProbeIslandGraph>("Graph");
    Vertex* a = game.Get<Vertex>("A");
    Vertex* f = game.Get<Vertex>("F");
    graph->OnVertexConnected(VertexPair(a, f));
    EXPECT_EQ(f->islandGraph(), graph);

    std::vector<Subscription> subscriptions;
    for (Vertex* v : {a, f, game.Get<Vertex>("B")}) {
        // v is captured by value because the loop variable is gone by the time a callback runs.
        subscriptions.push_back(v->CheckLinkedVertexAction.Subscribe(
            [&graph, v](IslandGraph*) { graph->journal.push_back("check " + v->name()); }));
    }
    graph->journal.clear();
    f->ChangeVertexType(VertexType::Beehive);
    EXPECT_EQ(f->GetVertexType(), VertexType::Beehive);
    EXPECT_TRUE(f->IsSelectable());
    // The redraw comes before the checks. B listens too but was never connected, so no "check B"
    // appears.
    EXPECT_EQ(graph->journal, (std::vector<std::string>{"redraw F", "check A", "check F"}));

    // A node that was never linked changes type without anything to redraw or re-plan.
    Vertex* b = game.Get<Vertex>("B");
    b->ChangeVertexType(VertexType::FlowerZone);
    EXPECT_FALSE(b->IsSelectable());
    EXPECT_EQ(graph->journal.size(), 3u);
}

TEST(VertexZone, ZoneColoursByName) {
    const std::vector<std::pair<ZoneColor, std::string>> colours = {
        {ZoneColor::Yellow, "Yellow"}, {ZoneColor::Purple, "Purple"}, {ZoneColor::Orange, "Orange"},
        {ZoneColor::Green, "Green"},   {ZoneColor::Blue, "Blue"},
    };
    for (size_t i = 0; i < colours.size(); ++i) {
        EXPECT_EQ(static_cast<size_t>(colours[i].first), i);
        EXPECT_EQ(ZoneColorName(colours[i].first), colours[i].second);
        // Starts at a number no colour has, so the comparison below fails if ValueOf leaves it
        // unwritten.
        int value = -1;
        EXPECT_TRUE(EnumInfoOf<ZoneColor>().ValueOf(colours[i].second, value));
        EXPECT_EQ(value, static_cast<int>(i));
    }
    // The colours run from 0 to 4, so 7 is no colour and its name is empty.
    EXPECT_EQ(ZoneColorName(static_cast<ZoneColor>(7)), "");
}

}  // namespace
}  // namespace hive
