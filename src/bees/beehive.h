#pragma once
// Beehive: the component on every beehive node. It owns the hive's level (1 to 3),
// the model shown for that level and its bees. Every new connection at its node
// brings one more bee; after every change of the map it sends all its bees along
// the shortest path to the nearest flower zone it reaches, or each bee along its own
// default path when it reaches none. A tap opens its upgrade popup; an upgrade
// raises the level, drops the new model in, pays keys and goes into the save log.
//
// Hives placed in a scene come with their node and data and set themselves up when
// created; a cleared flower zone adds one at run time and calls SetupVertex, then
// SetupData. Either way a tap on a TapSelectable of the hive's own object opens the
// upgrade menu: the hive binds it itself when it takes its node, so whoever adds the
// TapSelectable need not.
#include <cstdint>
#include <string>
#include <vector>

#include "bees/bee.h"
#include "bees/beehive_data.h"
#include "bees/resourcable.h"
#include "flowers/flower_box.h"
#include "map/node_occupant.h"
#include "map/vertex.h"
#include "map/zone_color.h"
#include "platform/engine.h"

namespace hive {

class IslandGraph;

class Beehive : public Component, public IResourcable, public INodeOccupant, public IClearedZoneHeir {
    HIVE_COMPONENT(Beehive)
  public:
    static constexpr int32_t kMaxLevel = 3;

    // A player upgrade's drop-in has ended.
    static inline Event<Beehive*> BeehiveUpgraded;
    // The player asked for the upgrade popup of a hive below the top level.
    static inline Event<Beehive*> BeehivePressed;
    // Right after BeehivePressed: the upgrade popup opens over the hive.
    static inline Event<Beehive*> UpgradeMenuOpened;
    // The player tapped a hive at the top level: there is nothing to offer, and the feedback
    // says so rather than letting the tap go unanswered.
    static inline Event<Beehive*> TopLevelPressed;

    void Reflect(FieldVisitor& v) override {
        v("_vertex", _vertex);
        v("_beehiveData", _beehiveData);
    }
    void OnCreate() override;
    void OnDestroy() override;

    void SetupVertex(Vertex* vertex);
    // Loads "BeehiveData" + the colour's name and makes the level's model, unanimated.
    void SetupData(ZoneColor zoneColor);
    // The model rises from 5 units below its place, then wobbles.
    void ShowBeehiveModel();

    // The honey price of the next upgrade: the level's cost times the zone's ratio,
    // truncated.
    int32_t GetCurrentCost() const;
    int32_t GetCurrentLevel() const { return _currentLevel; }
    Vertex* GetVertex() const { return _vertex.get(); }
    // A tap on the hive.
    void EnableUpgradeMenu();
    void SwitchModelObject(bool value);
    // isLoaded: the save log is replaying an upgrade, so there is no animation, no
    // key reward, no log entry and no event.
    void UpgradeBeehive(bool isLoaded);

    ResourceItem* PickResource() override;

    // INodeOccupant: a hive takes connections while its node is selectable, and rises into view
    // when its zone opens.
    std::optional<bool> AcceptsConnectionEnd(const Vertex& node) const override {
        return node.IsSelectable();
    }
    void OnZoneRevealed() override { ShowBeehiveModel(); }
    // IClearedZoneHeir: a cleared flower zone's node becomes this hive's.
    void TakeOverNode(Vertex* vertex, ZoneColor zoneColor) override {
        SetupVertex(vertex);
        SetupData(zoneColor);
    }

    // The save log's replay hands every logged upgrade to every hive; only the hive
    // whose scene object has exactly that name upgrades.
    void OnLoadedUpgradeBeehive(const std::string& beehiveName);

    const std::vector<Ref<Bee>>& bees() const { return _bees; }
    GameObject* model() const { return _model.get(); }

  protected:
    // Every write to the save log goes through here: "upgraded " + the hive's name.
    virtual void LogUpgrade();

  private:
    void SubscribeToVertex();
    void BindTap();
    void OnVertexLinked(Vertex* vertex);
    void OnCheckLinkedVertexAction(IslandGraph* islandGraph);
    void CheckOptions(IslandGraph* islandGraph);
    bool CheckClosestVertex(IslandGraph* islandGraph, VertexType vertexType);
    void SpawnNewBee(const Path& defaultPath);
    void MakeModel();
    static void Wobble(GameObject& model);

    Ref<Vertex> _vertex;
    AssetRef<BeehiveData> _beehiveData;
    std::vector<Ref<Bee>> _bees;
    Ref<GameObject> _model;
    Vec3 _modelRestPosition{0, 0, 0};
    Vec3 _modelRestScale{1, 1, 1};
    int32_t _currentLevel = 1;

    Subscription _vertexLinked;
    Subscription _checkLinkedVertexAction;
    Subscription _tapped;
    Subscription _loadedUpgrade;
};

}  // namespace hive
