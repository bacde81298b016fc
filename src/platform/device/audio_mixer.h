#pragma once
// The engine's mixer: voices that play clips with a volume and a pitch (by resampling),
// start now or after a delay, stop, and restart from the top when played again. It
// mixes a number of frames into a buffer on request and knows nothing of the device,
// so tests mix into memory and count samples; AudioOutput feeds the result to SDL.
// Everything runs on the game's thread (the output queues audio, it has no callback).
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/device/audio_clip.h"
#include "platform/slot_map.h"

namespace hive {

using VoiceId = SlotId;  // the null id is no voice

class AudioMixer {
  public:
    static constexpr int kDefaultRate = 48000;
    explicit AudioMixer(int sampleRate = kDefaultRate);

    int sampleRate() const { return _sampleRate; }

    // A voice lives until destroyed; a stale id is ignored by every call.
    VoiceId CreateVoice();
    void DestroyVoice(VoiceId voice);
    void SetClip(VoiceId voice, std::shared_ptr<const AudioClip> clip);
    void SetVolume(VoiceId voice, float volume);  // 0..1
    void SetPitch(VoiceId voice, float pitch);    // 1 normal, 2 an octave up and half as long
    // Starts from the beginning (again, if it was playing) after `delaySeconds`.
    void Play(VoiceId voice, double delaySeconds = 0.0);
    void Stop(VoiceId voice);
    // True from Play until the clip ends or Stop, the delay included.
    bool IsPlaying(VoiceId voice) const;

    // A voice of its own that is freed when it ends.
    void PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume = 1.0f, float pitch = 1.0f,
                     double delaySeconds = 0.0);

    void SetMasterVolume(float volume);

    // Writes `frames` interleaved stereo frames (overwriting `out`), advancing every voice.
    void Mix(float* out, int frames);
    void MixS16(int16_t* out, int frames);

  private:
    struct Voice {
        bool oneShot = false;
        bool playing = false;
        std::shared_ptr<const AudioClip> clip;
        float volume = 1.0f;
        float pitch = 1.0f;
        double position = 0.0;    // in clip frames
        int64_t delayFrames = 0;  // output frames still to wait
    };
    Voice* Get(VoiceId id);
    const Voice* Get(VoiceId id) const;

    int _sampleRate;
    float _master = 1.0f;
    SlotMap<Voice> _voices;
    std::vector<float> _scratch;
};

}  // namespace hive
