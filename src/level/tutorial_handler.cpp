#include "level/tutorial_handler.h"

#include "connections/connection_spawner.h"
#include "level/tutorial_hand.h"
#include "progress/store_keys.h"

namespace hive {

HIVE_REGISTER_COMPONENT(TutorialHandler);

void TutorialHandler::Reflect(FieldVisitor& v) {
    v("_postProcessing", _postProcessing);
    v("_connectionScreen", _connectionScreen);
    v("_upgradeScreen", _upgradeScreen);
    v("_farmScreen", _farmScreen);
    v("_beehivesToTurnOff", _beehivesToTurnOff);
    v("_beehivesToTurnOffConnection", _beehivesToTurnOffConnection);
    v("_beehivesToTurnOffUpgrade", _beehivesToTurnOffUpgrade);
    v("_beehivesToTurnOffFarm", _beehivesToTurnOffFarm);
    v("_flowerZone", _flowerZone);
    v("_objectsToTurnOffAfterTap", _objectsToTurnOffAfterTap);
    v("_animator", _animator);
    v("_vertexSelector", _vertexSelector);
    v("_islandGraph", _islandGraph);
    v("_dragCamera", _dragCamera);
    v("_cameraZoom", _cameraZoom);
}

void TutorialHandler::OnEnable() {
    // VertexConnected belongs to one selector, so without a selector the connection stage has no
    // event to close it; the other events are static.
    if (VertexSelector* selector = _vertexSelector.get())
        _connected =
            selector->VertexConnected.Subscribe([this](VertexPair pair) { OnVertexConnected(pair); });
    _upgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive* b) { OnBeehiveUpgraded(b); });
    _pressed = Beehive::BeehivePressed.Subscribe([this](Beehive* b) { OnBeehivePressed(b); });
    _connectedWithFlowers =
        ConnectionSpawner::ConnectedWithFlowers.Subscribe([this] { OnConnectedWithFlowers(); });
}

// The callbacks capture this, so they are dropped while the component is disabled and made anew in
// OnEnable.
void TutorialHandler::OnDisable() {
    _connected.Reset();
    _upgraded.Reset();
    _pressed.Reset();
    _connectedWithFlowers.Reset();
}

void TutorialHandler::Start() {
    _started = true;
    if (Engine::Current().store().HasKey(kSavedKey)) {
        _isConnectionTutorialShown = true;
        _isUpgradeTutorialShown = true;
        _isFarmTutorialShown = true;
        return;
    }
    if (DragCamera* drag = _dragCamera.get()) _sceneSensitivity = drag->sensitivity();
    // The save has been replayed by now (it takes its first frame before everything else), and a
    // replay raises none of the events the stages wait for: what the island already has ends
    // them, or the player would be asked for a drag that can no longer be made.
    if (const IslandGraph* graph = _islandGraph.get())
        if (!graph->Connections().empty()) _isConnectionTutorialShown = true;
    if (Scene* scene = Engine::Current().activeScene())
        for (GameObject* root : scene->roots())
            for (Beehive* hive : root->GetComponentsInChildren<Beehive>(true))
                if (hive->GetCurrentLevel() > 1) _isUpgradeTutorialShown = true;
    ShowNext();
}

void TutorialHandler::SwitchConectionTutorialState(bool value) {
    Switch(Stage::Connection, value);
}
void TutorialHandler::SwitchUpgradeTutorialState(bool value) {
    Switch(Stage::Upgrade, value);
}
void TutorialHandler::SwitchFarmTutorialState(bool value) {
    Switch(Stage::Farm, value);
}

bool TutorialHandler::Done(Stage stage) const {
    switch (stage) {
        case Stage::Connection:
            return _isConnectionTutorialShown;
        case Stage::Upgrade:
            return _isUpgradeTutorialShown;
        case Stage::Farm:
            return _isFarmTutorialShown;
        case Stage::None:
            break;
    }
    return true;
}

void TutorialHandler::Switch(Stage stage, bool value) {
    if (Done(stage)) return;
    if (value) {
        if (_showing != Stage::None && _showing != stage) Apply(_showing, false);
        Apply(stage, true);
        _showing = stage;
    } else if (_showing == stage) {
        Apply(stage, false);
        _showing = Stage::None;
    }
}

void TutorialHandler::ShowNext() {
    if (!_started) return;  // the first frame decides what shows first
    Stage next = Stage::None;
    for (Stage s : {Stage::Connection, Stage::Upgrade, Stage::Farm})
        if (!Done(s)) {
            next = s;
            break;
        }
    if (next == _showing) return;
    if (_showing != Stage::None) Apply(_showing, false);
    if (next != Stage::None) Apply(next, true);
    _showing = next;
}

void TutorialHandler::Apply(Stage stage, bool value) {
    if (GameObject* post = _postProcessing.get()) post->SetActive(value);
    GameObject* screen = (stage == Stage::Connection ? _connectionScreen
                          : stage == Stage::Upgrade  ? _upgradeScreen
                                                     : _farmScreen)
                             .get();
    if (screen) screen->SetActive(value);
    if (DragCamera* drag = _dragCamera.get()) drag->SetSensitivity(value ? 0.0f : _sceneSensitivity);
    if (CameraZoom* zoom = _cameraZoom.get()) zoom->SetEnabled(!value);
    if (stage != Stage::Farm)
        if (GameObject* zone = _flowerZone.get()) zone->SetActive(!value);
    const std::vector<Ref<Beehive>>& own = stage == Stage::Connection ? _beehivesToTurnOffConnection
                                           : stage == Stage::Upgrade  ? _beehivesToTurnOffUpgrade
                                                                      : _beehivesToTurnOffFarm;
    for (const Ref<Beehive>& hive : own)
        if (Beehive* b = hive.get()) b->SwitchModelObject(!value);
    for (const Ref<Beehive>& hive : _beehivesToTurnOff)
        if (Beehive* b = hive.get()) b->gameObject().SetActive(!value);
}

void TutorialHandler::OnVertexConnected(VertexPair) {
    _isConnectionTutorialShown = true;
    ShowNext();
}

void TutorialHandler::OnBeehivePressed(Beehive*) {
    for (const Ref<GameObject>& object : _objectsToTurnOffAfterTap)
        if (GameObject* o = object.get()) o->SetActive(false);
    if (TutorialHand* hand = _animator.get()) hand->SetEnabled(false);
}

void TutorialHandler::OnBeehiveUpgraded(Beehive*) {
    _isUpgradeTutorialShown = true;
    ShowNext();
}

void TutorialHandler::OnConnectedWithFlowers() {
    _isFarmTutorialShown = true;
    Engine::Current().store().SetInt(kSavedKey, 1);
    ShowNext();
}

}  // namespace hive
