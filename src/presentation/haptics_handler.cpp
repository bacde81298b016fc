/*
 * Turns three game events into haptic impacts, all sent through one helper that asks the player's
 * setting first.
 */
#include "presentation/haptics_handler.h"

#include "bees/beehive.h"
#include "flowers/flower_box.h"
#include "platform/haptics/haptics_service.h"
#include "progress/player_settings.h"

namespace hive {

HIVE_REGISTER_COMPONENT(HapticsHandler);

void HapticsHandler::OnEnable() {
    // Connections come from one selector instance, while the two events below are static: they are
    // heard from every hive and zone, with or without a selector.
    if (VertexSelector* selector = _vertexSelector.get())
        _connected =
            selector->VertexConnected.Subscribe([this](VertexPair pair) { OnVertexConnected(pair); });
    _upgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive* beehive) { OnBeehiveUpgraded(beehive); });
    _zoneBought = FlowerBox::ZoneBought.Subscribe([this](FlowerBox* box) { OnZoneBought(box); });
}

void HapticsHandler::OnDisable() {
    _connected.Reset();
    _upgraded.Reset();
    _zoneBought.Reset();
}

void HapticsHandler::Impact(HapticImpact impact) {
    Engine& engine = Engine::Current();
    // Read at each impact, so a changed setting applies from the next event on without subscribing
    // again.
    if (!engine.Service<PlayerSettings>().vibrationOn()) return;
    engine.Service<HapticsService>().Impact(impact);
}

void HapticsHandler::OnVertexConnected(VertexPair) {
    Impact(HapticImpact::Medium);
}
void HapticsHandler::OnBeehiveUpgraded(Beehive*) {
    Impact(HapticImpact::Heavy);
}
void HapticsHandler::OnZoneBought(FlowerBox*) {
    Impact(HapticImpact::Heavy);
}

}  // namespace hive
