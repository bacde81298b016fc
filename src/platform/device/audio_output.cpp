/*
 * Each Update tops the device's queue up to the lead time with freshly mixed frames. Without a
 * device it mixes as many frames as time has passed and drops them, so sounds still end. The mixer
 * is held by reference and must outlive this object.
 */
#include "platform/device/audio_output.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/math.h"

namespace hive {

AudioOutput::AudioOutput(AudioMixer& mixer, double leadSeconds)
    : _mixer(mixer), _leadSeconds(std::isfinite(leadSeconds) ? std::clamp(leadSeconds, 0.01, 1.0) : 0.06) {
    std::string why;
    _device = AudioDevice::Open(mixer.sampleRate(), why);
    if (!_device) {
        Log::Warn(Str("audio: no sound device (", why, "); the game runs silent"));
        return;
    }
    Log::Debug(Str("audio: ", _device->Describe(), " at ", mixer.sampleRate(), " Hz"));
}

AudioOutput::~AudioOutput() = default;

void AudioOutput::Update(double realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds < 0) realSeconds = 0;
    const int rate = _mixer.sampleRate();
    int frames = 0;
    if (_device) {
        int want = TruncToInt(_leadSeconds * rate);
        // With a lead of 0.06 s at 48000 Hz, 2880 frames are wanted; if 2000 are still queued, 880
        // are mixed.
        frames = std::max(0, want - _device->QueuedFrames());
    } else {
        // Keep voices moving at the speed of time; a long stall is not replayed at once.
        _silentDebt = std::min(_silentDebt + realSeconds * rate, static_cast<double>(rate));
        frames = TruncToInt(_silentDebt);
        // The fraction carries over to the next call, so 800.5 owed mixes 800 and keeps 0.5.
        _silentDebt -= frames;
    }
    if (frames <= 0) return;
    _buffer.resize(static_cast<size_t>(frames) * 2);
    _mixer.MixS16(_buffer.data(), frames);
    if (_device) _device->Queue(_buffer.data(), frames);
}

}  // namespace hive
