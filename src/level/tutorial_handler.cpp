/*
 * Leads a new player through three hints in turn: connect, upgrade, farm. Start opens the first if
 * the store has no kSavedKey; after that the subscribed game events drive it, each closing one
 * stage and opening the next through Switch. A flag per stage, raised once the stage is closed,
 * makes later Switch calls for it do nothing. The farm event ends the chain and writes kSavedKey.
 */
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
    if (!Engine::Current().store().HasKey(kSavedKey)) {
        SwitchConectionTutorialState(true);
    } else {
        // With all three flags up, Switch returns early, so events during play open no hint.
        _isConnectionTutorialShown = true;
        _isUpgradeTutorialShown = true;
        _isFarmTutorialShown = true;
    }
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

// Opens (true) or closes (false) one stage. Closing writes the opposite of what opening wrote, not
// the state found before.
void TutorialHandler::Switch(Stage stage, bool value) {
    const bool shown = stage == Stage::Connection ? _isConnectionTutorialShown
                       : stage == Stage::Upgrade  ? _isUpgradeTutorialShown
                                                  : _isFarmTutorialShown;
    if (shown) return;
    if (GameObject* post = _postProcessing.get()) post->SetActive(value);
    GameObject* screen = (stage == Stage::Connection ? _connectionScreen
                          : stage == Stage::Upgrade  ? _upgradeScreen
                                                     : _farmScreen)
                             .get();
    if (screen) screen->SetActive(value);
    if (DragCamera* drag = _dragCamera.get()) drag->SetSensitivity(value ? 0.0f : kDragSensitivity);
    if (CameraZoom* zoom = _cameraZoom.get()) zoom->SetEnabled(!value);
    // The farm stage leaves the flower zone alone; closing the upgrade stage has just switched it
    // on.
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
    // Closing comes before opening because both stages write the same post-processing, camera and
    // hives: drag sensitivity goes back to kDragSensitivity, then to 0 again. In the reverse order
    // the new hint would be left with a movable camera.
    SwitchConectionTutorialState(false);
    SwitchUpgradeTutorialState(true);
    // Raised after the closing call, which would otherwise return early and leave the screen up.
    _isConnectionTutorialShown = true;
}

void TutorialHandler::OnBeehivePressed(Beehive*) {
    for (const Ref<GameObject>& object : _objectsToTurnOffAfterTap)
        if (GameObject* o = object.get()) o->SetActive(false);
    if (TutorialHand* hand = _animator.get()) hand->SetEnabled(false);
}

void TutorialHandler::OnBeehiveUpgraded(Beehive*) {
    SwitchUpgradeTutorialState(false);
    SwitchFarmTutorialState(true);
    _isUpgradeTutorialShown = true;
}

void TutorialHandler::OnConnectedWithFlowers() {
    SwitchFarmTutorialState(false);
    _isFarmTutorialShown = true;
    Engine::Current().store().SetInt(kSavedKey, 1);
}

}  // namespace hive
