/*
 * Drives the mixer once per Render phase, through the device output when one is open and otherwise
 * by mixing into a scratch buffer that nobody hears.
 */
#include "platform/audio/audio_service.h"

#include <algorithm>

#include "platform/math.h"

namespace hive {

AudioService::AudioService(Engine& engine) : _engine(engine) {}

void AudioService::SetPaused(bool paused) {
    _paused = paused;
    ApplyVolume();
}

void AudioService::SetMuted(bool muted) {
    _muted = muted;
    ApplyVolume();
}

AudioService::~AudioService() = default;

void AudioService::OpenOutput() {
    if (!_output) _output = std::make_unique<AudioOutput>(_mixer);
}

void AudioService::PlayOneShot(const SoundAsset* sound, float volume, float pitch, double delaySeconds) {
    if (!sound || !sound->clip()) return;
    _mixer.PlayOneShot(sound->clip(), volume, pitch, delaySeconds);
}

void AudioService::OnFrame(FramePhase phase) {
    if (phase != FramePhase::Render) return;
    const double seconds = _engine.time().unscaledDeltaTime();
    if (_output) {
        _output->Update(seconds);
        return;
    }
    const int rate = _mixer.sampleRate();
    // The fraction of a frame is carried over: at a rate of 22050, 0.01 s owes 220.5 frames, so
    // 220 are mixed now and 221 next time. The cap of one second's frames bounds the work after a
    // long stall.
    _silentDebt = std::min(_silentDebt + seconds * rate, static_cast<double>(rate));
    const int frames = TruncToInt(_silentDebt);
    if (frames <= 0) return;
    _silentDebt -= frames;
    _scratch.resize(static_cast<size_t>(frames) * 2);
    _mixer.Mix(_scratch.data(), frames);
}

}  // namespace hive
