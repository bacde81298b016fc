/*
 * Builds the island as JSON text, loads it into a TestGame and gives tests short ways to reach its
 * parts. FarmOptions goes through FarmIslandJson into the text; FarmIsland::Load hands that to the
 * game and keeps pointers to the graph and the line spawner, so Connect needs Load first. Nothing
 * runs until the test steps the game. FarmIslandTest loads in SetUp, while a test that must fill
 * the store beforehand holds a FarmIsland and calls Load itself.
 */
#pragma once
// A small farming island, seen straight down through a camera of orthographic size 20, with
// every part of the loop from a touch to honey:
//
//   Home (ratio 1):   H (0, -10) and N (-8, -10), hives, selectable
//   FlowerZone_1 (6, -2):  purple, 10 flowers, 20 pieces, 3 keys, no neighbours; hides Grove
//   Grove (ratio 2):  G1 (9, 8), G2 (3, 10)
//   FlowerZone_2 (-6, 3):  orange, 6 flowers, 30 pieces, 5 keys, neighbour FlowerZone_1; hides Ridge
//   Ridge (ratio 2):  R1 (-9, 12)
//
// Every zone has its storage 12 units above its area box, a cover with its price, lock, buy
// tip and buy button, a line, a slider and a counter. Hives are yellow; bees (FarmBee) carry
// 1, 2 and 3 pieces at levels 1 to 3 and fly legs of 1, 0.8 and 0.5 s; a flower piece is worth
// 7 honey and a honey piece 5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "autoplay/scripted_drag.h"
#include "bees/bee.h"
#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "connections/connection_spawner.h"
#include "connections/vertex_selector.h"
#include "flowers/flower_box.h"
#include "flowers/flowers_storage.h"
#include "map/island_graph.h"
#include "progress/user_data.h"
#include "support/test_game.h"

namespace hive {

// What a test may vary; the rest of the island is fixed. Fixtures fill it by position, so the
// order of the fields matters: FarmOptions{true, 1, 10} is a bought zone with 1 piece and 10
// flowers.
struct FarmOptions {
    bool zone1Bought = false;
    int zone1Pieces = 20;
    int zone1Flowers = 10;
    int beeStartCount = 4;
};

inline EngineOptions FarmTestData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/farm";
    return o;
}

// References inside the text are paths with an optional component after a colon: a leading slash
// starts at the scene's root, a dot is the object itself, and a bare name is looked up among its
// children.
inline std::string FarmIslandJson(const FarmOptions& options = {}) {
    using nlohmann::json;
    auto hive = [](const char* name, float x, float z, bool selectable) {
        return json{
            {"name", name},
            {"position", {x, 0, z}},
            {"components",
             {{{"type", "Vertex"}, {"_vertexType", "Beehive"}, {"_isSelectable", selectable}},
              {{"type", "SphereCollider"}, {"_radius", 0.5}},
              {{"type", "Beehive"}, {"_vertex", ".:Vertex"}, {"_beehiveData", "BeehiveDataYellow"}}}}};
    };
    // The hives are children of the group, so switching it off hides them too. It has no position,
    // so their coordinates are the island's: H at (0, -10) is 10 from FlowerZone_1 at (6, -2), as
    // legs of 6 and 8 give 10.
    auto zoneGroup = [](const char* name, float ratio, std::vector<json> hives) {
        return json{{"name", name},
                    {"components", {{{"type", "Zone"}, {"_zoneCostRatio", ratio}}}},
                    {"children", hives}};
    };
    // The number of flowers comes before the number of pieces, and both are plain ints, so swapped
    // arguments would still compile.
    auto flowerZone = [](const char* name, float x, float z, const char* color, int flowers, int pieces,
                         int cost, int number, const char* unlock, std::vector<std::string> neighbours,
                         bool bought) {
        // Made an array outright because a json value left unset is null, and a zone without
        // neighbours must still give an empty list.
        json neighbourRefs = json::array();
        // "/FlowerZone_1" becomes "/FlowerZone_1:Vertex". The vertex stays when a neighbour turns
        // into a hive, while its FlowerBox does not.
        for (const std::string& n : neighbours) neighbourRefs.push_back(n + ":Vertex");
        // The paths here must match the names of the children built below, and tests use the same
        // names through Shown, so a renamed child has to change in all three places.
        json box = {{"type", "FlowerBox"},
                    {"_vertex", ".:Vertex"},
                    {"_zoneColor", color},
                    {"_flowerPiecesNumber", pieces},
                    {"_flowerToSpawn", flowers},
                    {"_zoneCost", cost},
                    {"_flowerBoxNumber", number},
                    {"_flowersStorage", "Storage:FlowersStorage"},
                    {"_zoneToUnlock", std::string(unlock) + ":Zone"},
                    {"_flowerProps", "Props"},
                    {"_isBought", bought},
                    {"_zoneFlowersCount", "Counter:Text"},
                    {"_slider", "Slider:Slider"},
                    {"_closedZone", "Cover:UiImage"},
                    {"_line", "Line:UiImage"},
                    {"_closedZoneCost", "Cover/Cost:Text"},
                    {"_closedZoneLocker", "Cover/Lock:UiImage"},
                    {"_buyTip", "Cover/Tip:UiImage"},
                    {"_closedZoneButton", "Cover/Buy:Button"},
                    {"_neighbours", neighbourRefs}};
        // The braces count: json reads a list as an object when every element is a pair that
        // starts with a string, so the extra braces around a single component are what keep
        // "components" an array.
        return json{{"name", name},
                    {"position", {x, 0, z}},
                    {"components",
                     {{{"type", "Vertex"}, {"_vertexType", "FlowerZone"}, {"_isSelectable", false}},
                      {{"type", "BoxCollider"}, {"_size", {3, 1, 3}}},
                      box}},
                    {"children",
                     {{{"name", "Storage"},
                       {"components", {{{"type", "FlowersStorage"}, {"_flowersArea", "Area:BoxCollider"}}}},
                       {"children",
                        {{{"name", "Area"},
                          {"position", {0, -12, 0}},
                          {"components", {{{"type", "BoxCollider"}, {"_size", {3, 1, 3}}}}}}}}},
                      {{"name", "Props"}},
                      {{"name", "Cover"},
                       {"components", {{{"type", "UiImage"}}}},
                       {"children",
                        {{{"name", "Cost"}, {"components", {{{"type", "Text"}}}}},
                         {{"name", "Lock"}, {"components", {{{"type", "UiImage"}}}}},
                         {{"name", "Tip"}, {"active", false}, {"components", {{{"type", "UiImage"}}}}},
                         {{"name", "Buy"}, {"components", {{{"type", "UiImage"}}, {{"type", "Button"}}}}}}}},
                      {{"name", "Line"}, {"components", {{{"type", "UiImage"}}}}},
                      {{"name", "Slider"}, {"components", {{{"type", "Slider"}}}}},
                      {{"name", "Counter"}, {"components", {{{"type", "Text"}}}}}}}};
    };

    json objects = json::array();
    objects.push_back({{"name", "Camera"},
                       {"position", {0, 20, 0}},
                       {"rotation", {90, 0, 0}},
                       {"components", {{{"type", "Camera"}, {"_orthographicSize", 20}, {"_isMain", true}}}}});
    // One unit thick and centred at -0.5, so its top is at height 0, where the hives and zones
    // stand.
    objects.push_back({{"name", "Ground"},
                       {"position", {0, -0.5, 0}},
                       {"components", {{{"type", "BoxCollider"}, {"_size", {30, 1, 40}}}}}});
    objects.push_back({{"name", "Pools"},
                       {"components",
                        {{{"type", "PoolStorage"},
                          {"_beeTemplate", "FarmBee"},
                          {"_beeStartCount", options.beeStartCount},
                          {"_beeSpawnParent", "/BeePool"},
                          {"_honeyPieceTemplate", "HoneyPiece"},
                          {"_honeyPiecesStartCount", 4},
                          {"_flowerPieceTemplate", "FlowerPiece"},
                          {"_flowerPiecesStartCount", 4},
                          {"_flowersTemplate", "Flower"},
                          {"_flowersStartCount", 20},
                          {"_flowersSpawnParent", "/FlowerPool"}}}}});
    objects.push_back({{"name", "BeePool"}});
    objects.push_back({{"name", "FlowerPool"}});
    objects.push_back(zoneGroup("Home", 1, {hive("H", 0, -10, true), hive("N", -8, -10, true)}));
    objects.push_back(flowerZone("FlowerZone_1", 6, -2, "Purple", options.zone1Flowers, options.zone1Pieces,
                                 3, 1, "/Grove", {}, options.zone1Bought));
    objects.push_back(zoneGroup("Grove", 2, {hive("G1", 9, 8, true), hive("G2", 3, 10, true)}));
    objects.push_back(
        flowerZone("FlowerZone_2", -6, 3, "Orange", 6, 30, 5, 2, "/Ridge", {"/FlowerZone_1"}, false));
    objects.push_back(zoneGroup("Ridge", 2, {hive("R1", -9, 12, true)}));

    // A hive or zone added above stays out of the graph's list until its path is added here too.
    const char* order[] = {"/Home/H",   "/Home/N",       "/FlowerZone_1", "/Grove/G1",
                           "/Grove/G2", "/FlowerZone_2", "/Ridge/R1"};
    json list = json::array();
    for (const char* path : order) list.push_back(std::string(path) + ":Vertex");
    objects.push_back({{"name", "Graph"},
                       {"components",
                        {{{"type", "IslandGraph"},
                          {"_maxAngleBetweenVertexes", 150},
                          {"_vertexSelector", "/Selector"},
                          {"_connectionSpawner", "/Lines"},
                          {"_vertexes", list}}}}});
    objects.push_back({{"name", "Selector"},
                       {"components",
                        {{{"type", "VertexSelector"},
                          {"_islandGraph", "/Graph"},
                          {"_uIConnectPopup", "/Hud/ConnectPopup"}}}}});
    objects.push_back({{"name", "Lines"},
                       {"components",
                        {{{"type", "ConnectionSpawner"},
                          {"_defaultConnectionLineTemplate", "FarmDefaultLine"},
                          {"_flowerConnectionLineTemplate", "FarmFlowerLine"}}}}});
    objects.push_back(json::parse(R"({ "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Background", "active": false, "components": [
        { "type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1], "_sizeDelta": [0, 0] },
        { "type": "UiImage" }, { "type": "Button" } ] },
      { "name": "ConnectPopup", "active": false, "components": [
        { "type": "RectTransform" },
        { "type": "UIConnectPopup", "_availibleColor": [0, 1, 0, 1], "_unavailibleColor": [1, 0, 0, 1],
          "_costHandler": "Cost", "_connectionCost": "Cost/Price" } ],
        "children": [ { "name": "Cost", "components": [ { "type": "RectTransform" }, { "type": "UiImage" } ],
          "children": [ { "name": "Price", "components": [ { "type": "RectTransform" }, { "type": "Text" } ] } ] } ] } ] })"));
    objects.push_back({{"name", "Popups"},
                       {"components",
                        {{{"type", "UIPopups"},
                          {"_connectionPopup", "/Hud/ConnectPopup"},
                          {"_closePopupBGButton", "/Hud/Background"}}}}});
    // A test that needs one more object can parse this text, insert the object and dump it again
    // before loading.
    return json{{"objects", objects}}.dump();
}

// The island and its parts. Tests hold one, or derive their fixture from FarmIslandTest.
class FarmIsland {
  public:
    explicit FarmIsland(FarmOptions options = {}) : options(options) {}
    virtual ~FarmIsland() = default;

    // Loads the island without stepping: the zones' first frame is the first Step.
    void Load() {
        // ASSERT returns from Load alone. Under FarmIslandTest a failure here keeps the test body
        // from running, but a test that calls Load itself goes on, with graph and spawner possibly
        // null.
        ASSERT_TRUE(game.LoadJson(FarmIslandJson(options)));
        graph = game.Get<IslandGraph>("Graph");
        spawner = game.Get<ConnectionSpawner>("Lines");
        ASSERT_TRUE(graph && spawner);
    }

    Vertex* V(const std::string& name) const {
        Vertex* v = game.Get<Vertex>(name);
        if (!v) ADD_FAILURE() << "no node " << name;
        return v;
    }
    // Null without a failure, since tests check that a cleared zone has lost its FlowerBox. Inside
    // the class this name hides the type Zone, which is then written hive::Zone.
    FlowerBox* Zone(const std::string& name) const { return game.Get<FlowerBox>(name); }
    Beehive* Hive(const std::string& name) const { return game.Get<Beehive>(name); }
    Vec3 At(const std::string& name) const { return V(name)->transform().position(); }
    // Connects a pair as a purchase would, without paying for it.
    void Connect(const std::string& a, const std::string& b) {
        graph->OnVertexConnected(VertexPair(V(a), V(b)));
    }
    // A part counts as hidden when any parent is off, so Cover/Cost is not shown once Cover goes.
    // A missing part adds a failure besides returning false, or a misspelt path would satisfy
    // EXPECT_FALSE.
    bool Shown(const std::string& zone, const std::string& part) const {
        GameObject* g = game.Find(zone);
        Transform* t = g ? g->transform().Find(part) : nullptr;
        if (!t) ADD_FAILURE() << "no " << zone << "/" << part;
        return t && t->gameObject().activeInHierarchy();
    }
    // Holds a scene-wide event's raises for a test.
    template <class... Args>
    struct Counter {
        int count = 0;
        Subscription sub;
        // The handler keeps this object's address, so a Counter must stay where it was built: in a
        // copy the count would stand still while the first one's went on.
        explicit Counter(Event<Args...>& e) : sub(e.Subscribe([this](Args...) { ++count; })) {}
    };

    FarmOptions options;
    TestGame game{FarmTestData()};
    // Both point into the loaded scene, are not owned here and stay null until Load.
    IslandGraph* graph = nullptr;
    ConnectionSpawner* spawner = nullptr;
};

// Options have to come in through the constructor, because gtest calls SetUp, and with it Load,
// before the test body could change them.
class FarmIslandTest : public ::testing::Test, public FarmIsland {
  protected:
    explicit FarmIslandTest(FarmOptions options = {}) : FarmIsland(options) {}
    void SetUp() override { Load(); }
};

}  // namespace hive
