#include "bees/beehive.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bees/bee_movement.h"
#include "bees/resource_item.h"
#include "map/island_graph.h"
#include "map/zone.h"
#include "platform/input/tap_selectable.h"
#include "pools/pool_storage.h"
#include "progress/user_data.h"
#include "support/test_game.h"

namespace hive {

// Counts what the hive would write to the save log.
class ProbeBeehive : public Beehive {
    HIVE_COMPONENT(ProbeBeehive)
  public:
    int logged = 0;

  protected:
    // The base is not called, so an upgrade is counted here in place of being logged.
    void LogUpgrade() override { ++logged; }
};
HIVE_REGISTER_COMPONENT(ProbeBeehive);

namespace {

EngineOptions BeesData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

struct Node {
    std::string name;
    float x, z;
    bool flowers = false;  // a flower zone; otherwise a beehive node with a hive on it
};

// Every node in one zone of cost ratio 1.5, the island graph listing them in order, and pools.
std::string Island(const std::vector<Node>& nodes) {
    using nlohmann::json;
    json children = json::array(), list = json::array();
    for (const Node& n : nodes) {
        json components = json::array();
        components.push_back({{"type", "Vertex"},
                              {"_vertexType", n.flowers ? "FlowerZone" : "Beehive"},
                              {"_isSelectable", true}});
        if (!n.flowers) {
            // The hive is tied to the Vertex on its own object, and the TapSelectable beside it is
            // what the tap test selects.
            components.push_back(
                {{"type", "ProbeBeehive"}, {"_vertex", ".:Vertex"}, {"_beehiveData", "BeehiveDataYellow"}});
            components.push_back({{"type", "TapSelectable"}});
        }
        children.push_back({{"name", n.name}, {"position", {n.x, 0, n.z}}, {"components", components}});
        // The path starts with the parent's name, so it must change along with the Meadow object
        // below. Filling both arrays in one loop keeps the graph's order that of the nodes.
        list.push_back("/Meadow/" + n.name + ":Vertex");
    }
    json objects = json::array();
    // The extra pair of braces around a component makes nlohmann::json build an array holding one
    // object; with one pair fewer, components would itself become an object.
    objects.push_back({{"name", "Pools"},
                       {"components",
                        {{{"type", "PoolStorage"},
                          {"_beeTemplate", "TestBee"},
                          {"_beeStartCount", 2},
                          {"_honeyPieceTemplate", "HoneyPiece"},
                          {"_honeyPiecesStartCount", 1}}}}});
    objects.push_back({{"name", "Meadow"},
                       {"components", {{{"type", "Zone"}, {"_zoneCostRatio", 1.5}}}},
                       {"children", children}});
    objects.push_back(
        {{"name", "Graph"},
         {"components",
          {{{"type", "IslandGraph"}, {"_maxAngleBetweenVertexes", 150}, {"_vertexes", list}}}}});
    return json{{"objects", objects}}.dump();
}

// Joins vertex names as in "A,B", with "?" for a null vertex. A null path and an empty one both
// give an empty string.
std::string Names(const Path& path) {
    std::string out;
    if (path)
        for (const Ref<Vertex>& v : *path) out += (out.empty() ? "" : ",") + (v ? v->name() : "?");
    return out;
}
// The path the bee has been told to farm, which can differ from its default path, the connection
// it was spawned for.
const Path& Flying(const Ref<Bee>& bee) {
    return bee->GetComponent<BeeMovement>()->GetCurrentPath();
}

class BeehiveTest : public ::testing::Test {
  protected:
    TestGame game{BeesData()};
    IslandGraph* graph = nullptr;

    // Has to run before Connect, which uses the graph found here.
    void Load(const std::vector<Node>& nodes) {
        ASSERT_TRUE(game.LoadJson(Island(nodes)));
        graph = game.Get<IslandGraph>("Graph");
        ASSERT_NE(graph, nullptr);
    }
    ProbeBeehive* Hive(const std::string& name) { return game.Get<ProbeBeehive>(name); }
    Vertex* V(const std::string& name) { return game.Get<Vertex>(name); }
    void Connect(const std::string& a, const std::string& b) {
        graph->OnVertexConnected(VertexPair(V(a), V(b)));
    }
};

TEST(BeehiveChoice, HivesFarmTheZoneWithTheShortestPath) {
    struct Case {
        const char* label;
        std::vector<Node> nodes;
        std::vector<std::pair<std::string, std::string>> connections;
        std::string expected;  // the route every bee of H flies; "default" for their own paths
        size_t bees;           // H's, one per connection there
    };
    // Both tie cases put the zones 6 away and list F1 before F2, so only the order of the
    // connections can decide between them.
    const std::vector<Case> cases = {
        // F1 is nearer in a straight line (8.5) but 12 away along connections; F2 is 9 away.
        {"path length, not distance",
         {{"H", 0, 0}, {"K", 0, 6}, {"F1", 6, 6, true}, {"F2", 9, 0, true}},
         {{"H", "K"}, {"K", "F1"}, {"H", "F2"}},
         "H,F2",
         2},
        {"a tie goes to the zone linked first",
         {{"H", 0, 0}, {"F1", 6, 0, true}, {"F2", -6, 0, true}},
         {{"H", "F2"}, {"H", "F1"}},
         "H,F2",
         2},
        {"a tie goes to the zone linked first, the other way",
         {{"H", 0, 0}, {"F1", 6, 0, true}, {"F2", -6, 0, true}},
         {{"H", "F1"}, {"H", "F2"}},
         "H,F1",
         2},
        {"no zone reachable",
         {{"H", 0, 0}, {"K", 6, 0}, {"L", 0, 6}, {"F", 30, 0, true}},
         {{"H", "K"}, {"H", "L"}},
         "default",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A game for each case, so that no bees or connections carry over from the one before.
        TestGame fresh(BeesData());
        ASSERT_TRUE(fresh.LoadJson(Island(c.nodes)));
        auto* g = fresh.Get<IslandGraph>("Graph");
        for (const auto& [a, b] : c.connections)
            g->OnVertexConnected(VertexPair(fresh.Get<Vertex>(a), fresh.Get<Vertex>(b)));
        // The scene holds a ProbeBeehive, which is found by its base type too.
        Beehive* h = fresh.Get<Beehive>("H");
        ASSERT_EQ(h->bees().size(), c.bees);
        for (const Ref<Bee>& bee : h->bees()) {
            if (c.expected == "default") {
                // Compares the path object itself: with no zone in reach, each bee shuttles along
                // its own connection.
                EXPECT_EQ(Flying(bee), bee->GetDefaultPath());
            } else {
                EXPECT_EQ(Names(Flying(bee)), c.expected);
                // One list object for the whole hive.
                EXPECT_EQ(Flying(bee), Flying(h->bees().front()));
            }
        }
    }
}

TEST_F(BeehiveTest, EveryConnectionSpawnsABeeAtEachHiveEnd) {
    Load({{"A", 0, 0}, {"B", 6, 0}, {"F", 0, 6, true}});
    UserData::Keys = 0;
    // Upgraded before it has any bees, so the level 2 checked below shows that a new bee takes its
    // hive's level when it spawns.
    Hive("A")->UpgradeBeehive(true);
    Connect("A", "B");
    Connect("A", "F");

    ASSERT_EQ(Hive("A")->bees().size(), 2u);
    ASSERT_EQ(Hive("B")->bees().size(), 1u);
    const Ref<Bee>& a1 = Hive("A")->bees()[0];
    const Ref<Bee>& a2 = Hive("A")->bees()[1];
    const Ref<Bee>& b1 = Hive("B")->bees()[0];
    EXPECT_EQ(Names(a1->GetDefaultPath()), "A,B");
    EXPECT_EQ(Names(a2->GetDefaultPath()), "A,F");
    EXPECT_EQ(Names(b1->GetDefaultPath()), "B,A");
    EXPECT_EQ(a1->GetHomeBeehive(), Hive("A"));
    EXPECT_EQ(b1->GetHomeBeehiveTransform(), &Hive("B")->transform());
    EXPECT_EQ(a1->transform().position(), Vec3(0, 1, 0));
    EXPECT_EQ(b1->transform().position(), Vec3(6, 1, 0));
    EXPECT_EQ(a2->GetCurrentLevel(), 2);
    EXPECT_EQ(b1->GetCurrentLevel(), 1);
    // B reaches F through A; A's bees farm F directly.
    EXPECT_EQ(Names(Flying(a1)), "A,F");
    EXPECT_EQ(Names(Flying(b1)), "B,A,F");
    // A third bee came from the pool beyond its start count of two.
    EXPECT_NE(a1.get(), a2.get());
    EXPECT_NE(a2.get(), b1.get());
}

TEST_F(BeehiveTest, RevealedZoneRaisesItsHivesAndOpensThemToConnections) {
    Load({{"A", 0, 0}, {"B", 6, 0}});
    auto* zone = game.Get<Zone>("Meadow");
    zone->SetVertexesStatus(false);
    // A is made selectable again, so that B being hidden is the one thing left to refuse the
    // connection.
    V("A")->SetIsSelectable(true);
    EXPECT_FALSE(graph->IsCorrectConnection(VertexPair(V("A"), V("B"))));  // B is hidden
    zone->SetVertexesStatus(true);
    // No frame has passed since the reveal, so the model is still at the start of its rise, 5
    // below its resting height of 0.5.
    EXPECT_EQ(Hive("B")->model()->transform().localPosition(), Vec3(0, 0.5f - 5, 0));
    EXPECT_TRUE(graph->IsCorrectConnection(VertexPair(V("A"), V("B"))));
}

TEST_F(BeehiveTest, UpgradeCostAndTaps) {
    Load({{"A", 0, 0}});
    ProbeBeehive* a = Hive("A");
    int pressed = 0;
    Subscription s = Beehive::BeehivePressed.Subscribe([&](Beehive* b) {
        EXPECT_EQ(b, a);
        ++pressed;
    });
    // 11 honey at level 1 in a zone of ratio 1.5: 16.5, truncated.
    EXPECT_EQ(a->GetCurrentCost(), 16);
    game.Get<TapSelectable>("A")->Select();  // the hive binds its own tap
    EXPECT_EQ(pressed, 1);
    a->UpgradeBeehive(true);
    EXPECT_EQ(a->GetCurrentCost(), 60);
    a->UpgradeBeehive(true);
    // At level 3 neither the tap nor the direct call raises the event, so the count stays at the
    // single press made at level 1.
    game.Get<TapSelectable>("A")->Select();  // a level-3 hive offers nothing
    a->EnableUpgradeMenu();
    EXPECT_EQ(pressed, 1);
}

TEST_F(BeehiveTest, PlayerUpgradeFromLevelTwo) {
    Load({{"A", 0, 0}, {"B", 6, 0}, {"C", 0, 6}});
    ProbeBeehive* a = Hive("A");
    Connect("A", "B");
    Connect("A", "C");
    // Passing true raises the level without logging: the count after both upgrades is 1, and that
    // one comes from the call with false.
    a->UpgradeBeehive(true);
    UserData::Keys = 4;
    Ref<GameObject> oldModel(a->model());
    int upgraded = 0;
    Subscription s = Beehive::BeehiveUpgraded.Subscribe([&](Beehive* b) {
        EXPECT_EQ(b, a);
        ++upgraded;
    });

    // Level, keys, log entry, bees and the new model all change inside this call. The event and
    // the removal of the old model wait for the animation, so for a while both models exist.
    a->UpgradeBeehive(false);
    EXPECT_EQ(a->GetCurrentLevel(), 3);
    EXPECT_EQ(UserData::Keys, 7);  // the new level's 3 keys, at once
    EXPECT_EQ(a->logged, 1);
    for (const Ref<Bee>& bee : a->bees()) EXPECT_EQ(bee->GetCurrentLevel(), 3);
    EXPECT_EQ(a->model()->name(), "HiveModel3");
    EXPECT_EQ(upgraded, 0);

    // The two steps end at 0.45 s and 0.55 s, on either side of the moment the upgrade completes,
    // which leaves room for rounding to whole frames.
    game.StepSeconds(0.45);
    EXPECT_EQ(upgraded, 0);
    EXPECT_TRUE(oldModel);
    game.StepSeconds(0.1);
    EXPECT_EQ(upgraded, 1);
    EXPECT_FALSE(oldModel);
    EXPECT_EQ(a->model()->transform().localPosition(), Vec3(0, 0.5f, 0));  // landed where the model sits
    // A further second shows that the event is not raised twice and the 3 keys are not paid again.
    game.StepSeconds(1);
    EXPECT_EQ(upgraded, 1);
    EXPECT_EQ(UserData::Keys, 7);
}

TEST_F(BeehiveTest, RevealedModelRisesIntoPlace) {
    Load({{"A", 0, 0}});
    Beehive* a = Hive("A");
    Transform& model = a->model()->transform();
    // A copy taken before the animation starts, since localPosition moves during it.
    const Vec3 rest = model.localPosition();
    a->ShowBeehiveModel();
    EXPECT_EQ(model.localPosition(), rest - Vec3(0, 5, 0));
    game.StepSeconds(0.25);
    EXPECT_GT(model.localPosition().y, rest.y - 5);
    EXPECT_LT(model.localPosition().y, rest.y);
    // Called in mid-rise on purpose: if the reveal took the current height as its goal, the model
    // would come to rest too low.
    a->ShowBeehiveModel();  // a second reveal starts from the model's own place again
    EXPECT_EQ(model.localPosition(), rest - Vec3(0, 5, 0));
    game.StepSeconds(0.55);
    EXPECT_EQ(model.localPosition(), rest);
    // The scale is checked only after a second wait, because it may settle later than the
    // position.
    game.StepSeconds(0.55);
    EXPECT_EQ(model.localScale(), Vec3(1));

    a->SwitchModelObject(false);
    EXPECT_FALSE(a->model()->activeSelf());
    a->SwitchModelObject(true);
    EXPECT_TRUE(a->model()->activeSelf());
}

TEST_F(BeehiveTest, ReplayedUpgradesGoByExactName) {
    Load({{"A", 0, 0}, {"B", 6, 0}});
    Connect("A", "B");
    UserData::Keys = 4;
    int upgraded = 0;
    Subscription s = Beehive::BeehiveUpgraded.Subscribe([&](Beehive*) { ++upgraded; });

    // Another hive's name, a different case and a trailing space must all fail to match.
    for (const char* name : {"C", "a", "A ", ""}) {
        Hive("A")->OnLoadedUpgradeBeehive(name);
        Hive("B")->OnLoadedUpgradeBeehive(name);
    }
    EXPECT_EQ(Hive("A")->GetCurrentLevel(), 1);
    EXPECT_EQ(Hive("B")->GetCurrentLevel(), 1);

    // The same name goes to both hives, and each decides for itself whether it is meant.
    Hive("A")->OnLoadedUpgradeBeehive("A");
    Hive("B")->OnLoadedUpgradeBeehive("A");
    EXPECT_EQ(Hive("A")->GetCurrentLevel(), 2);
    EXPECT_EQ(Hive("A")->bees()[0]->GetCurrentLevel(), 2);
    EXPECT_EQ(Hive("B")->GetCurrentLevel(), 1);
    // Long enough for a player's upgrade to have raised its event, so the zero below means that a
    // replay raises none. Nor does it give keys or log itself again.
    game.StepSeconds(1);
    EXPECT_EQ(UserData::Keys, 4);
    EXPECT_EQ(Hive("A")->logged, 0);
    EXPECT_EQ(upgraded, 0);
}

// The order of calls counts: the component is added, then given its vertex, then its data, and
// only after that does it have a model and get connected.
TEST_F(BeehiveTest, HiveMadeAtRunTimeFromAClearedZone) {
    Load({{"A", 0, 0}, {"F", 6, 0, true}});
    GameObject* zone = game.Find("F");
    auto* hive = zone->AddComponent<Beehive>();
    EXPECT_EQ(hive->model(), nullptr);  // nothing until it is set up
    hive->SetupVertex(V("F"));
    hive->SetupData(ZoneColor::Yellow);
    ASSERT_NE(hive->model(), nullptr);
    EXPECT_EQ(hive->model()->name(), "HiveModel1");
    EXPECT_EQ(hive->GetCurrentCost(), 0);  // a flower zone's vertex has no zone until flower boxes exist
    Connect("A", "F");
    // F still has a flower zone's vertex, so the bee it gets is owed to the Beehive component on
    // the object.
    ASSERT_EQ(hive->bees().size(), 1u);
    EXPECT_EQ(Names(hive->bees()[0]->GetDefaultPath()), "F,A");

    // A hive is a source of honey pieces without limit.
    ResourceItem* first = hive->PickResource();
    // The pool starts with one honey piece and the first is still out, so this one has to come
    // from beyond the start count.
    ResourceItem* second = hive->PickResource();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetResourceType(), ResourceType::Honey);
}

}  // namespace
}  // namespace hive
