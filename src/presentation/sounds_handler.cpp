#include "presentation/sounds_handler.h"

#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "progress/player_settings.h"
#include "ui/ui_feedback.h"

namespace hive {

HIVE_REGISTER_COMPONENT(SoundsHandler);

void SoundsHandler::OnEnable() {
    _upgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive* beehive) { OnBeehiveUpgraded(beehive); });
    _arrived = BeeMovement::BeeArrivedAtFlower.Subscribe([this] { OnBeeArrivedAtFlower(); });
    _keyEarned = UIFeedback::KeyEarned.Subscribe([this] { OnKeyEarned(); });
}

// The callbacks capture this, so they must not outlast the enabled time.
void SoundsHandler::OnDisable() {
    _upgraded.Reset();
    _arrived.Reset();
    _keyEarned.Reset();
}

void SoundsHandler::PlayAtPitch(AudioSource* source, float lowPitch, float highPitch, float delay) {
    // The pitch is drawn whether or not anything plays: the game's one random stream is shared,
    // and a seeded run must go the same way with the sound on or off.
    const float pitch = Engine::Current().random().Range(lowPitch, highPitch);
    // With the sound off nothing reaches the mixer at all.
    if (!source || !Engine::Current().Service<PlayerSettings>().soundOn()) return;
    source->SetPitch(pitch);
    source->PlayDelayed(delay);
}

void SoundsHandler::OnBeehiveUpgraded(Beehive*) {
    PlayAtPitch(_beehiveUpgradeSound.get(), 0.9f, 1.1f, 0.0f);
}

void SoundsHandler::OnBeeArrivedAtFlower() {
    if (AudioSource* source = _flowerDropSound.get())
        if (Engine::Current().Service<PlayerSettings>().soundOn()) source->Stop();
    PlayAtPitch(_flowerDropSound.get(), 0.8f, 1.2f, 0.0f);
}

void SoundsHandler::OnKeyEarned() {
    PlayAtPitch(_keyEarnedSound.get(), 0.9f, 1.1f, kKeySoundDelay);
}

}  // namespace hive
