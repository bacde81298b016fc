#pragma once
// Sends the mixer's sound to the device. The device runs in push mode: each frame the
// game mixes just enough to keep about `leadSeconds` queued, on its own thread, so the
// mixer needs no locks. With no usable sound device (none present, SDL_AUDIODRIVER unset
// on a machine without one, or the "dummy" driver) the game runs silent and says so once;
// voices still advance with time, so a sound "ends" when it would have.
#include <memory>
#include <string>
#include <vector>

#include "platform/device/audio_device.h"
#include "platform/device/audio_mixer.h"

namespace hive {

class AudioOutput {
  public:
    explicit AudioOutput(AudioMixer& mixer, double leadSeconds = 0.06);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool silent() const { return _device == nullptr; }
    // Call once a frame with the real time that passed.
    void Update(double realSeconds);

  private:
    AudioMixer& _mixer;
    double _leadSeconds;
    std::unique_ptr<AudioDevice> _device;  // null: silent
    double _silentDebt = 0.0;              // frames owed to the mixer while silent
    std::vector<int16_t> _buffer;
};

}  // namespace hive
