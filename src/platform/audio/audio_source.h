#pragma once
// AudioSource: plays one clip (a sound asset by name) with a volume and a pitch. Playing
// again restarts it from the top, so a source that is asked twice in quick succession cuts
// its first play short. The pitch resamples: 2 is an octave up and half as long. A
// disabled or destroyed source falls silent.
//
//   _flowerDropSound->SetPitch(random.Range(0.8f, 1.2f));
//   _flowerDropSound->Stop();
//   _flowerDropSound->Play();          // or PlayDelayed(1.5f)
#include "platform/device/audio_mixer.h"
#include "platform/device/sound_asset.h"
#include "platform/engine.h"

namespace hive {

class AudioSource : public Component {
    HIVE_COMPONENT(AudioSource)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    void Play() { PlayDelayed(0.0f); }
    // Starts from the beginning once `seconds` have passed (of audio time, which a paused
    // game does not stop). Does nothing while the source is not live or has no clip.
    void PlayDelayed(float seconds);
    void Stop();
    // From Play until the clip ends or Stop, the delay included.
    bool isPlaying() const;

    SoundAsset* clip() const { return _clip.get(); }
    void SetClip(SoundAsset* clip);
    float volume() const { return _volume; }
    void SetVolume(float volume);
    float pitch() const { return _pitch; }
    void SetPitch(float pitch);

  private:
    AudioMixer* Mixer() const;
    VoiceId Voice();

    AssetRef<SoundAsset> _clip;
    float _volume = 1.0f;
    float _pitch = 1.0f;
    bool _playOnEnable = false;
    VoiceId _voice;
};

}  // namespace hive
