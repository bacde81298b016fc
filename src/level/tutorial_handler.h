#pragma once
// TutorialHandler: walks a first-time player through the game in three stages, each with its
// own hint screen over a darkened map: join two hives (connection), upgrade a hive (upgrade),
// and join a hive to the flowers (farm). While a stage shows, the camera neither pans nor
// zooms, and chosen hives and the flower zone are hidden so that only what the stage is about
// remains. Each stage ends once, on the event it waits for, whatever order the events come
// in; when the farm stage ends "Saved" goes into the store and the tutorial never shows again.
//
// One stage shows at a time: always the first one not yet done, so a player who upgrades a
// hive during the first stage sees the farm stage only once the hives are joined, never two
// hints and two hands at once. A tutorial started on a replayed island (the player quit half
// way) counts what the island already has: hives joined end the connection stage, a hive
// upgraded the upgrade stage. When a stage hides, the camera gets back the drag sensitivity
// the scene gave it.
#include <vector>

#include "bees/beehive.h"
#include "connections/vertex_selector.h"
#include "map/island_graph.h"
#include "platform/engine.h"
#include "platform/input/drag_camera.h"
#include "presentation/camera_zoom.h"

namespace hive {

class TutorialHand;

class TutorialHandler : public Component {
    HIVE_COMPONENT(TutorialHandler)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void SwitchConectionTutorialState(bool value);
    void SwitchUpgradeTutorialState(bool value);
    void SwitchFarmTutorialState(bool value);

    bool connectionTutorialShown() const { return _isConnectionTutorialShown; }
    bool upgradeTutorialShown() const { return _isUpgradeTutorialShown; }
    bool farmTutorialShown() const { return _isFarmTutorialShown; }

  private:
    enum class Stage { Connection, Upgrade, Farm, None };
    bool Done(Stage stage) const;
    void Switch(Stage stage, bool value);
    void Apply(Stage stage, bool value);
    // Shows the first stage not yet done, hiding the one shown before.
    void ShowNext();

    void OnVertexConnected(VertexPair pair);
    void OnBeehiveUpgraded(Beehive* beehive);
    void OnBeehivePressed(Beehive* beehive);
    void OnConnectedWithFlowers();

    bool _isConnectionTutorialShown = false;
    bool _isUpgradeTutorialShown = false;
    bool _isFarmTutorialShown = false;
    bool _started = false;
    Stage _showing = Stage::None;
    float _sceneSensitivity = 1.0f;

    Ref<GameObject> _postProcessing;
    Ref<GameObject> _connectionScreen;
    Ref<GameObject> _upgradeScreen;
    Ref<GameObject> _farmScreen;
    std::vector<Ref<Beehive>> _beehivesToTurnOff;
    std::vector<Ref<Beehive>> _beehivesToTurnOffConnection;
    std::vector<Ref<Beehive>> _beehivesToTurnOffUpgrade;
    std::vector<Ref<Beehive>> _beehivesToTurnOffFarm;
    Ref<GameObject> _flowerZone;
    std::vector<Ref<GameObject>> _objectsToTurnOffAfterTap;
    Ref<TutorialHand> _animator;
    Ref<VertexSelector> _vertexSelector;
    Ref<IslandGraph> _islandGraph;
    Ref<DragCamera> _dragCamera;
    Ref<CameraZoom> _cameraZoom;

    Subscription _connected;
    Subscription _upgraded;
    Subscription _pressed;
    Subscription _connectedWithFlowers;
};

}  // namespace hive
