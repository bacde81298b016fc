#pragma once
// Sends the mixer's sound to the device. SDL's audio runs in push mode: each frame the
// game mixes just enough to keep about `leadSeconds` queued, on its own thread, so the
// mixer needs no locks. With no usable sound device (none present, SDL_AUDIODRIVER unset
// on a machine without one, or the "dummy" driver) the game runs silent and says so once;
// voices still advance with time, so a sound "ends" when it would have.
#include <SDL2/SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/audio_mixer.h"

namespace hive {

class AudioOutput {
public:
    explicit AudioOutput(AudioMixer& mixer, double leadSeconds = 0.06);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool silent() const { return _device == 0; }
    // Call once a frame with the real time that passed.
    void Update(double realSeconds);

private:
    AudioMixer& _mixer;
    double _leadSeconds;
    SDL_AudioDeviceID _device = 0;
    bool _subsystem = false;
    double _silentDebt = 0.0;  // frames owed to the mixer while silent
    std::vector<int16_t> _buffer;
};

}  // namespace hive
