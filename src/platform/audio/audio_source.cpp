/*
 * Keeps clip, volume and pitch on the component and mirrors them onto a mixer voice that is made
 * at the first play. Until then the setters just store their value, which Voice() copies over when
 * it creates the voice; afterwards they update the voice as well. Stopping, querying and
 * destroying work on an existing voice and do not create one.
 */
#include "platform/audio/audio_source.h"

#include "platform/audio/audio_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(AudioSource);

void AudioSource::Reflect(FieldVisitor& v) {
    v("_clip", _clip);
    v("_volume", _volume);
    v("_pitch", _pitch);
    v("_playOnEnable", _playOnEnable);
}

AudioMixer* AudioSource::Mixer() const {
    Engine* e = Engine::TryCurrent();
    return e ? &e->Service<AudioService>().mixer() : nullptr;
}

VoiceId AudioSource::Voice() {
    AudioMixer* mixer = Mixer();
    if (!mixer) return {};
    if (!_voice) {
        _voice = mixer->CreateVoice();
        mixer->SetClip(_voice, _clip ? _clip->clip() : nullptr);
        mixer->SetVolume(_voice, _volume);
        mixer->SetPitch(_voice, _pitch);
    }
    return _voice;
}

void AudioSource::OnEnable() {
    if (_playOnEnable) Play();
}

void AudioSource::OnDisable() {
    Stop();
}

void AudioSource::OnDestroy() {
    if (!_voice) return;
    // At teardown the engine or the audio service may already be gone. The service owns the mixer,
    // so there is then no voice left to destroy and only the handle is cleared.
    if (Engine* e = Engine::TryCurrent())
        if (auto* audio = e->TryService<AudioService>()) audio->mixer().DestroyVoice(_voice);
    _voice = {};
}

void AudioSource::PlayDelayed(float seconds) {
    // Checked before Voice(), so a call that cannot play does not create a voice.
    if (!isActiveAndEnabled() || !_clip) return;
    VoiceId v = Voice();
    if (AudioMixer* mixer = Mixer()) mixer->Play(v, seconds);
}

void AudioSource::Stop() {
    if (!_voice) return;
    if (Engine* e = Engine::TryCurrent())
        if (auto* audio = e->TryService<AudioService>()) audio->mixer().Stop(_voice);
}

bool AudioSource::isPlaying() const {
    if (!_voice) return false;
    Engine* e = Engine::TryCurrent();
    auto* audio = e ? e->TryService<AudioService>() : nullptr;
    return audio && audio->mixer().IsPlaying(_voice);
}

void AudioSource::SetClip(SoundAsset* clip) {
    _clip.asset = clip;
    _clip.name = clip ? clip->name() : std::string();
    if (_voice)
        if (AudioMixer* mixer = Mixer()) mixer->SetClip(_voice, clip ? clip->clip() : nullptr);
}

void AudioSource::SetVolume(float volume) {
    _volume = volume;
    if (_voice)
        if (AudioMixer* mixer = Mixer()) mixer->SetVolume(_voice, volume);
}

void AudioSource::SetPitch(float pitch) {
    _pitch = pitch;
    if (_voice)
        if (AudioMixer* mixer = Mixer()) mixer->SetPitch(_voice, pitch);
}

}  // namespace hive
