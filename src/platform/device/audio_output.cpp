#include "platform/device/audio_output.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"
#include "platform/math.h"

namespace hive {

AudioOutput::AudioOutput(AudioMixer& mixer, double leadSeconds)
    : _mixer(mixer), _leadSeconds(std::isfinite(leadSeconds) ? std::clamp(leadSeconds, 0.01, 1.0) : 0.06) {
    std::string why;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
    } else {
        _subsystem = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "dummy") == 0) {
            why = "the dummy audio driver";
        } else {
            SDL_AudioSpec want{}, have{};
            want.freq = mixer.sampleRate();
            want.format = AUDIO_S16SYS;
            want.channels = 2;
            want.samples = 1024;
            want.callback = nullptr;  // queued from the game thread
            // No changes allowed: SDL converts to whatever the hardware wants.
            _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (_device == 0) why = SDL_GetError();
        }
    }
    if (_device == 0) {
        Log::Warn(Str("audio: no sound device (", why, "); the game runs silent"));
        return;
    }
    SDL_PauseAudioDevice(_device, 0);
    Log::Debug(Str("audio: ", SDL_GetCurrentAudioDriver(), " at ", mixer.sampleRate(), " Hz"));
}

AudioOutput::~AudioOutput() {
    if (_device) SDL_CloseAudioDevice(_device);
    if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void AudioOutput::Update(double realSeconds) {
    if (!std::isfinite(realSeconds) || realSeconds < 0) realSeconds = 0;
    const int rate = _mixer.sampleRate();
    int frames = 0;
    if (_device) {
        Uint32 queuedFrames = SDL_GetQueuedAudioSize(_device) / (2 * sizeof(int16_t));
        int want = TruncToInt(_leadSeconds * rate);
        frames = std::max(0, want - static_cast<int>(queuedFrames));
    } else {
        // Keep voices moving at the speed of time; a long stall is not replayed at once.
        _silentDebt = std::min(_silentDebt + realSeconds * rate, static_cast<double>(rate));
        frames = TruncToInt(_silentDebt);
        _silentDebt -= frames;
    }
    if (frames <= 0) return;
    _buffer.resize(static_cast<size_t>(frames) * 2);
    _mixer.MixS16(_buffer.data(), frames);
    if (_device) SDL_QueueAudio(_device, _buffer.data(), static_cast<Uint32>(_buffer.size() * sizeof(int16_t)));
}

}  // namespace hive
