#pragma once
// AudioService: the engine's sound. It owns the mixer that every AudioSource plays
// through and, once the window opens it, the device output. Without an output (tests,
// headless runs) the mixer still runs at the speed of the game clock, so a sound "ends"
// when it would have and a delayed one starts on time; nothing is heard. A window with no
// usable sound device runs silent the same way and says so once (AudioOutput).
//
//   auto& audio = Engine::Current().Service<AudioService>();
//   audio.PlayOneShot(resources.Load<SoundAsset>("key_earned"));   // fire and forget
#include <memory>
#include <vector>

#include "platform/device/audio_mixer.h"
#include "platform/device/audio_output.h"
#include "platform/device/sound_asset.h"
#include "platform/engine.h"

namespace hive {

class AudioService : public EngineService {
  public:
    explicit AudioService(Engine& engine);
    ~AudioService() override;

    AudioMixer& mixer() { return _mixer; }

    // Sends the mix to the sound device from now on (the window does this).
    void OpenOutput();
    bool hasOutput() const { return _output != nullptr; }
    // Nothing reaches a speaker: no output opened, or no device behind it.
    bool silent() const { return !_output || _output->silent(); }

    // A sound with a voice of its own, freed when it ends. A null sound does nothing.
    void PlayOneShot(const SoundAsset* sound, float volume = 1.0f, float pitch = 1.0f,
                     double delaySeconds = 0.0);

    void OnFrame(FramePhase phase) override;

    // Nothing is heard while the game is paused (the window lost focus) or while the player
    // has turned the sound off; voices go on counting their time, so a delayed sound that
    // falls due meanwhile is simply not heard.
    void SetPaused(bool paused);
    void SetMuted(bool muted);
    bool paused() const { return _paused; }
    bool muted() const { return _muted; }

  private:
    void ApplyVolume() { _mixer.SetMasterVolume(_paused || _muted ? 0.0f : 1.0f); }

    Engine& _engine;
    AudioMixer _mixer;
    std::unique_ptr<AudioOutput> _output;
    bool _paused = false;
    bool _muted = false;
    double _silentDebt = 0.0;  // mixer frames owed to the clock while there is no output
    std::vector<float> _scratch;
};

}  // namespace hive
