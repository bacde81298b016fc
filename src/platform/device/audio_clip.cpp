#include "platform/device/audio_clip.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/log.h"

namespace hive {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<int16_t> samples, int channels, int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate <= 0) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    clip->_samples = std::move(samples);
    clip->_channels = channels;
    clip->_sampleRate = sampleRate;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, int sampleRate) {
    SDL_AudioSpec wavFormat;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavFormat, &data, &length)) {
        Log::Error(Str("audio: cannot load sound ", path, ": ", SDL_GetError()));
        return nullptr;
    }
    // Surround and odd layouts are folded to stereo; mono and stereo stay as they are.
    Uint8 channels = wavFormat.channels == 1 ? 1 : 2;
    SDL_AudioCVT cvt;
    int built = SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, channels, sampleRate);
    if (built < 0) {
        Log::Error(Str("audio: cannot convert sound ", path, ": ", SDL_GetError()));
        SDL_FreeWAV(data);
        return nullptr;
    }
    std::vector<Uint8> buffer(static_cast<size_t>(length) * static_cast<size_t>(cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::memcpy(buffer.data(), data, length);
    SDL_FreeWAV(data);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (built > 0 && SDL_ConvertAudio(&cvt) != 0) {
        Log::Error(Str("audio: cannot convert sound ", path, ": ", SDL_GetError()));
        return nullptr;
    }
    size_t bytes = built > 0 ? static_cast<size_t>(cvt.len_cvt) : length;
    std::vector<int16_t> samples(bytes / sizeof(int16_t));
    std::memcpy(samples.data(), buffer.data(), samples.size() * sizeof(int16_t));
    auto clip = FromSamples(std::move(samples), channels, sampleRate);
    if (clip) clip->_name = path;
    return clip;
}

}  // namespace hive
