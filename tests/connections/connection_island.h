#pragma once
// An island for touch tests, seen straight down through a camera on a drag-to-pan rig
// (orthographic size 20, so the screen shows x within ±11.25 and z within ±20).
//
//   Meadow (ratio 10): A (0, -8), C (-6, -8), U (6, -8, unselectable)
//   Hill   (ratio 3):  K (0, -2.1), B (0, 2.8)        A–K is 5.9 long, K–B 4.9
//   F (6, 6): a flower zone, selectable, in no zone
//
// A drag from A to B is split at K (they lie on one line, threshold 150 degrees). Every node has
// a sphere collider of radius 0.5 and the ground is a box whose top is y = 0, reaching x ±8 and
// z ±15, so a finger at kOffMap is over no collider at all. With hives, every beehive node gets
// a hive and the island gets its bee pool (needs the bees' test data).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "autoplay/scripted_drag.h"
#include "connections/connection_preparing.h"
#include "connections/connection_spawner.h"
#include "connections/vertex_selector.h"
#include "map/island_graph.h"
#include "platform/asset.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"
#include "progress/user_data.h"
#include "support/test_game.h"
#include "ui/ui_connect_popup.h"
#include "ui/ui_popups.h"

namespace hive {

inline const Vec3 kOffMap{10.5f, 0.0f, 18.0f};
inline const Vec3 kOpenGround{-4.0f, 0.0f, 0.0f};

struct IslandOptions {
    bool hives = false;
    float maxRadius = 50;
    float startKoeffCap = 0;  // the selector's cap on the factor a new island starts with; 0: none
};

inline EngineOptions ConnectionTestData(bool hives) {
    EngineOptions o;
    if (hives) o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

inline std::string ConnectionIslandJson(const IslandOptions& options) {
    using nlohmann::json;
    struct Node {
        const char* name;
        float x, z;
        bool selectable;
        bool flowers;
    };
    auto nodeObject = [&](const Node& n) {
        json components = json::array();
        components.push_back({{"type", "Vertex"},
                              {"_vertexType", n.flowers ? "FlowerZone" : "Beehive"},
                              {"_isSelectable", n.selectable}});
        components.push_back({{"type", "SphereCollider"}, {"_radius", 0.5}});
        if (options.hives && !n.flowers)
            components.push_back(
                {{"type", "Beehive"}, {"_vertex", ".:Vertex"}, {"_beehiveData", "BeehiveDataYellow"}});
        return json{{"name", n.name}, {"position", {n.x, 0, n.z}}, {"components", components}};
    };
    const Node meadow[] = {{"A", 0, -8, true, false}, {"C", -6, -8, true, false}, {"U", 6, -8, false, false}};
    const Node hill[] = {{"K", 0, -2.1f, true, false}, {"B", 0, 2.8f, true, false}};
    const Node flowers = {"F", 6, 6, true, true};

    json objects = json::array();
    objects.push_back(
        {{"name", "Rig"},
         {"components",
          {{{"type", "DragCamera"}, {"_camera", "/Rig/Camera"}},
           {{"type", "CameraBounds"}, {"_maxRadius", options.maxRadius}, {"_vertexSelector", "/Selector"}},
           {{"type", "CameraZoom"}, {"_cameraToZoom", "/Rig/Camera"}, {"_sensitivity", 1}}}},
         {"children",
          {{{"name", "Camera"},
            {"position", {0, 20, 0}},
            {"rotation", {90, 0, 0}},
            {"components", {{{"type", "Camera"}, {"_orthographicSize", 20}, {"_isMain", true}}}}}}}});
    objects.push_back({{"name", "Ground"},
                       {"position", {0, -0.5, 0}},
                       {"components", {{{"type", "BoxCollider"}, {"_size", {16, 1, 30}}}}}});
    if (options.hives)
        objects.push_back({{"name", "Pools"},
                           {"components",
                            {{{"type", "PoolStorage"},
                              {"_beeTemplate", "TestBee"},
                              {"_beeStartCount", 2},
                              {"_honeyPieceTemplate", "HoneyPiece"},
                              {"_honeyPiecesStartCount", 1}}}}});
    json meadowNodes = json::array(), hillNodes = json::array();
    for (const Node& n : meadow) meadowNodes.push_back(nodeObject(n));
    for (const Node& n : hill) hillNodes.push_back(nodeObject(n));
    objects.push_back({{"name", "Meadow"},
                       {"components", {{{"type", "Zone"}, {"_zoneCostRatio", 10}}}},
                       {"children", meadowNodes}});
    objects.push_back({{"name", "Hill"},
                       {"components", {{{"type", "Zone"}, {"_zoneCostRatio", 3}}}},
                       {"children", hillNodes}});
    objects.push_back(nodeObject(flowers));

    const char* order[] = {"/Meadow/A", "/Hill/K", "/Hill/B", "/Meadow/C", "/Meadow/U", "/F"};
    json list = json::array();
    for (const char* path : order) list.push_back(std::string(path) + ":Vertex");
    objects.push_back({{"name", "Graph"},
                       {"components",
                        {{{"type", "IslandGraph"},
                          {"_maxAngleBetweenVertexes", 150},
                          {"_vertexSelector", "/Selector"},
                          {"_connectionSpawner", "/Lines"},
                          {"_connectionPreparing", "/Preview"},
                          {"_vertexes", list}}}}});
    objects.push_back({{"name", "Selector"},
                       {"components",
                        {{{"type", "VertexSelector"},
                          {"_islandGraph", "/Graph"},
                          {"_uIConnectPopup", "/Hud/ConnectPopup"},
                          {"_startKoeffCap", options.startKoeffCap}}}}});
    objects.push_back(
        {{"name", "Preview"},
         {"components",
          {{{"type", "ConnectionPreparing"},
            {"_vertexSelector", "/Selector"},
            {"_newConnectionLine", "/Preview/Ghost"},
            {"_newConnectionCircle", "/Preview/Marker"},
            {"_pointsCountPerLenght", 10}}}},
         {"children",
          {{{"name", "Ghost"}, {"components", {{{"type", "LineRenderer"}}}}}, {{"name", "Marker"}}}}});
    objects.push_back({{"name", "Lines"},
                       {"components",
                        {{{"type", "ConnectionSpawner"},
                          {"_defaultConnectionLineTemplate", "TestDefaultLine"},
                          {"_flowerConnectionLineTemplate", "TestFlowerLine"}}}}});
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
    return json{{"objects", objects}}.dump();
}

// The two line styles, told apart by width.
inline void AddLinePrefabs(Engine& engine) {
    const std::pair<const char*, float> styles[] = {{"TestDefaultLine", 0.3f}, {"TestFlowerLine", 0.6f}};
    for (const auto& [name, width] : styles) {
        const nlohmann::json doc = {{"name", name},
                                    {"components", {{{"type", "LineRenderer"}, {"_width", width}}}}};
        std::string error;
        std::unique_ptr<GameObject> root = SceneLoader::BuildPrefab(doc, name, error);
        ASSERT_TRUE(root) << error;
        auto prefab = std::make_unique<Prefab>(std::move(root));
        prefab->SetName(name);
        engine.resources().Add(std::move(prefab));
    }
}

// The island, its parts and a finger. Tests hold one, or derive their fixture from
// ConnectionIsland below.
class Island {
  public:
    explicit Island(IslandOptions options = {})
        : _options(options), game(ConnectionTestData(options.hives)) {}
    virtual ~Island() = default;

    // Loads the island and steps its first frame.
    virtual void Load() {
        AddLinePrefabs(game.engine());
        ASSERT_TRUE(game.LoadJson(ConnectionIslandJson(_options)));
        selector = game.Get<VertexSelector>("Selector");
        graph = game.Get<IslandGraph>("Graph");
        preview = game.Get<ConnectionPreparing>("Preview");
        spawner = game.Get<ConnectionSpawner>("Lines");
        popup = game.Get<UIConnectPopup>("ConnectPopup");
        ASSERT_TRUE(selector && graph && preview && spawner && popup && UIPopups::Instance);
        game.Step();
    }

    Vertex* V(const std::string& name) const {
        Vertex* v = game.Get<Vertex>(name);
        if (!v) ADD_FAILURE() << "no node " << name;
        return v;
    }
    Vec3 At(const std::string& name) const { return V(name)->transform().position(); }
    VertexPair Pair(const std::string& a, const std::string& b) const { return VertexPair(V(a), V(b)); }

    // The finger goes down on the first point and spends one frame on each of the others.
    void Touch(const std::vector<Vec3>& points) {
        finger = ScriptedDrag();
        finger.Press(points.front());
        MoveOn({points.begin() + 1, points.end()});
    }
    void MoveOn(const std::vector<Vec3>& points) { finger.Through(points).Run(game.engine()); }
    // Up where it is, until the touch is gone.
    void Lift() { finger.Release().Run(game.engine()); }
    void Drag(const std::vector<Vec3>& points) {
        Touch(points);
        Lift();
    }
    // Connects a pair as a purchase would, without paying for it.
    void Connect(const std::string& a, const std::string& b) { graph->OnVertexConnected(Pair(a, b)); }
    bool PopupShown() const { return popup->GetPopupState() && popup->gameObject().activeSelf(); }

    IslandOptions _options;
    TestGame game;
    ScriptedDrag finger;
    VertexSelector* selector = nullptr;
    IslandGraph* graph = nullptr;
    ConnectionPreparing* preview = nullptr;
    ConnectionSpawner* spawner = nullptr;
    UIConnectPopup* popup = nullptr;
};

class ConnectionIsland : public ::testing::Test, public Island {
  protected:
    explicit ConnectionIsland(IslandOptions options = {}) : Island(options) {}
    void SetUp() override { Load(); }
};

}  // namespace hive
