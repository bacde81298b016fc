#pragma once
// Sound effects as assets: data/assets/sounds/<name>.wav is found by name ("key_earned")
// like every other asset, loaded on first use and converted to the mixer's rate.
#include <memory>

#include "platform/asset.h"
#include "platform/device/audio_clip.h"
#include "platform/device/audio_mixer.h"

namespace hive {

class Resources;

class SoundAsset : public Asset {
  public:
    static constexpr const char* kTypeName = "SoundAsset";
    explicit SoundAsset(std::shared_ptr<const AudioClip> clip) : _clip(std::move(clip)) {}
    const std::shared_ptr<const AudioClip>& clip() const { return _clip; }

  private:
    std::shared_ptr<const AudioClip> _clip;
};

// Teaches `resources` to load .wav files as SoundAssets.
void RegisterSoundLoader(Resources& resources, int sampleRate = AudioMixer::kDefaultRate);

}  // namespace hive
