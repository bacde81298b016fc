/*
 * Adds the playing voices together into a stereo float buffer, which MixS16 then converts to 16
 * bits. Voices live in a slot map and are reached by id through Get; the setters do nothing when
 * it finds no voice. Play sets a voice's position and delay, and Mix moves both forward and ends
 * the voice when its clip runs out. SetClip has to come before Play, because it stops the voice
 * and Play needs a clip with frames in it.
 */
#include "platform/device/audio_mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/math.h"

namespace hive {

namespace {
float Clamp01(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

AudioMixer::AudioMixer(int sampleRate) : _sampleRate(sampleRate > 0 ? sampleRate : kDefaultRate) {}

AudioMixer::Voice* AudioMixer::Get(VoiceId id) {
    return _voices.Get(id);
}

const AudioMixer::Voice* AudioMixer::Get(VoiceId id) const {
    return _voices.Get(id);
}

VoiceId AudioMixer::CreateVoice() {
    return _voices.Insert(Voice{});
}

void AudioMixer::DestroyVoice(VoiceId id) {
    _voices.Erase(id);
}

void AudioMixer::SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) {
    if (Voice* v = Get(id)) {
        v->clip = std::move(clip);
        // The old position means nothing in the new clip, so the voice waits for another Play.
        // Volume and pitch carry over.
        v->playing = false;
    }
}

void AudioMixer::SetVolume(VoiceId id, float volume) {
    if (Voice* v = Get(id)) v->volume = Clamp01(volume);
}

void AudioMixer::SetPitch(VoiceId id, float pitch) {
    // A pitch of zero would hold the voice forever; the range keeps it audible and finite.
    if (Voice* v = Get(id)) v->pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.05f, 8.0f) : 1.0f;
}

void AudioMixer::Play(VoiceId id, double delaySeconds) {
    Voice* v = Get(id);
    if (!v || !v->clip || v->clip->frameCount() == 0) return;
    // The cap of an hour keeps the frame count within an int: at 48000 Hz it is 172800000. Half a
    // second is 24000 frames.
    double delay = std::isfinite(delaySeconds) ? std::clamp(delaySeconds, 0.0, 3600.0) : 0.0;
    v->playing = true;
    v->position = 0.0;
    v->delayFrames = TruncToInt(delay * _sampleRate);
}

void AudioMixer::Stop(VoiceId id) {
    if (Voice* v = Get(id)) v->playing = false;
}

bool AudioMixer::IsPlaying(VoiceId id) const {
    const Voice* v = Get(id);
    return v && v->playing;
}

void AudioMixer::PlayOneShot(std::shared_ptr<const AudioClip> clip, float volume, float pitch,
                             double delaySeconds) {
    if (!clip) return;
    VoiceId id = CreateVoice();
    Get(id)->oneShot = true;
    SetClip(id, std::move(clip));
    SetVolume(id, volume);
    SetPitch(id, pitch);
    Play(id, delaySeconds);
    // Play refuses an empty clip, and Mix skips voices that are not playing, so a voice that never
    // started would never be freed there.
    if (!IsPlaying(id)) DestroyVoice(id);
}

void AudioMixer::SetMasterVolume(float volume) {
    _master = Clamp01(volume);
}

void AudioMixer::Mix(float* out, int frames) {
    if (!out || frames <= 0) return;
    // Cleared first because each voice adds to what is already in the buffer.
    std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
    _voices.ForEach([&](VoiceId id, Voice& v) {
        if (!v.playing || !v.clip) return;
        int start = 0;
        if (v.delayFrames > 0) {
            // A delay can span several calls: with 700 frames to wait and 512 asked for, this call
            // is silent for the voice and the next starts it at frame 188.
            int64_t wait = std::min<int64_t>(v.delayFrames, frames);
            v.delayFrames -= wait;
            start = static_cast<int>(wait);
        }
        const AudioClip& clip = *v.clip;
        const int16_t* s = clip.samples().data();
        const int channels = clip.channels();
        const int count = clip.frameCount();
        // Clip frames per output frame, covering both pitch and any difference in rate. A 24000 Hz
        // clip at pitch 1 in a 48000 Hz mixer moves by 0.5.
        const double step = static_cast<double>(v.pitch) * clip.sampleRate() / _sampleRate;
        const float gain = v.volume * _master / 32768.0f;
        for (int f = start; f < frames; ++f) {
            // Tested before the samples are read, which keeps i inside the clip.
            if (v.position >= count) {
                v.playing = false;
                break;
            }
            // Linear interpolation between the two clip frames around the position.
            int i = TruncToInt(v.position);
            float t = static_cast<float>(v.position - i);
            int j = std::min(i + 1, count - 1);
            float left, right;
            if (channels == 1) {
                left = right = s[i] + (s[j] - s[i]) * t;
            } else {
                left = s[i * 2] + (s[j * 2] - s[i * 2]) * t;
                right = s[i * 2 + 1] + (s[j * 2 + 1] - s[i * 2 + 1]) * t;
            }
            out[f * 2] += left * gain;
            out[f * 2 + 1] += right * gain;
            v.position += step;
        }
        // A clip that runs out exactly at the end of the buffer ends in this call, not the next.
        if (v.position >= count) v.playing = false;
        // Must stay the last statement, as v refers to the voice being destroyed.
        if (!v.playing && v.oneShot) DestroyVoice(id);
    });
}

void AudioMixer::MixS16(int16_t* out, int frames) {
    if (!out || frames <= 0) return;
    _scratch.resize(static_cast<size_t>(frames) * 2);
    Mix(_scratch.data(), frames);
    for (size_t i = 0; i < _scratch.size(); ++i) {
        // Clamped only after all voices are summed: two at 0.8 make 1.6, which is cut to 1.
        float v = std::clamp(_scratch[i], -1.0f, 1.0f) * 32767.0f;
        out[i] = static_cast<int16_t>(std::lrint(v));
    }
}

}  // namespace hive
