#pragma once
// SoundsHandler: the three sounds of the map, each at a slightly random pitch so that a
// run of them never sounds mechanical. A bee landing on a flower cuts the previous landing
// short; the key sound waits the 1.5 s the keys label takes to reach the keys display.
//
// With the player's sound off (PlayerSettings) none of them is played.
#include "platform/audio/audio_source.h"
#include "platform/engine.h"

namespace hive {

class Beehive;

class SoundsHandler : public Component {
    HIVE_COMPONENT(SoundsHandler)
  public:
    static constexpr float kKeySoundDelay = 1.5f;

    void Reflect(FieldVisitor& v) override {
        v("_flowerDropSound", _flowerDropSound);
        v("_beehiveUpgradeSound", _beehiveUpgradeSound);
        v("_keyEarnedSound", _keyEarnedSound);
    }
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnBeehiveUpgraded(Beehive* beehive);
    void OnBeeArrivedAtFlower();
    void OnKeyEarned();
    static void PlayAtPitch(AudioSource* source, float lowPitch, float highPitch, float delay);

    Ref<AudioSource> _flowerDropSound;
    Ref<AudioSource> _beehiveUpgradeSound;
    Ref<AudioSource> _keyEarnedSound;
    Subscription _upgraded;
    Subscription _arrived;
    Subscription _keyEarned;
};

}  // namespace hive
