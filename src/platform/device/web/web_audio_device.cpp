// The browser's sound device: Web Audio, fed in push mode like SDL's queue. Each Queue call
// becomes one buffer scheduled right after the previous one on the audio context's clock,
// so the mixer runs on the game's thread as on the desktop. Browsers start an audio context
// suspended until the page is touched; the page's first touch or key resumes it. Until then
// nothing is scheduled and the queue drains on the page's clock, so sounds end when they
// would have.
#include <emscripten/emscripten.h>

#include <algorithm>

#include "platform/device/audio_device.h"
#include "platform/math.h"

namespace hive {

namespace {

// clang-format off
EM_JS(int, hive_audio_open, (int rate), {
    var AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return 0;
    var context;
    try { context = new AudioContextClass({sampleRate: rate}); } catch (e) { context = new AudioContextClass(); }
    var audio = {context: context, rate: rate, next: 0, silentNext: 0};
    var resume = function() { if (context.state !== 'running') context.resume(); };
    ['touchend', 'mousedown', 'keydown'].forEach(function(name) {
        window.addEventListener(name, resume, {capture: true, passive: true});
    });
    Module.hiveAudio = audio;
    return 1;
});

EM_JS(double, hive_audio_queued_seconds, (), {
    var audio = Module.hiveAudio;
    if (audio.context.state !== 'running') return Math.max(0, audio.silentNext - performance.now() / 1000);
    return Math.max(0, audio.next - audio.context.currentTime);
});

EM_JS(void, hive_audio_queue, (const int16_t* samples, int frames), {
    var audio = Module.hiveAudio;
    var context = audio.context;
    if (context.state !== 'running') {
        audio.silentNext = Math.max(audio.silentNext, performance.now() / 1000) + frames / audio.rate;
        return;
    }
    var buffer = context.createBuffer(2, frames, audio.rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    var base = samples >> 1;
    for (var i = 0; i < frames; ++i) {
        left[i] = HEAP16[base + 2 * i] / 32768;
        right[i] = HEAP16[base + 2 * i + 1] / 32768;
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    var now = context.currentTime;
    if (audio.next < now) audio.next = now + 0.01;  // a gap: start again just ahead of now
    source.start(audio.next);
    audio.next += frames / audio.rate;
});

EM_JS(void, hive_audio_close, (), {
    if (Module.hiveAudio) Module.hiveAudio.context.close();
    Module.hiveAudio = null;
});
// clang-format on

class WebAudioDevice final : public AudioDevice {
  public:
    explicit WebAudioDevice(int rate) : _rate(rate) {}
    ~WebAudioDevice() override { hive_audio_close(); }

    int QueuedFrames() const override { return std::max(0, TruncToInt(hive_audio_queued_seconds() * _rate)); }
    void Queue(const int16_t* interleavedStereo, int frames) override {
        if (frames > 0) hive_audio_queue(interleavedStereo, frames);
    }
    std::string Describe() const override { return "Web Audio"; }

  private:
    int _rate;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int sampleRate, std::string& whyNot) {
    if (!hive_audio_open(sampleRate)) {
        whyNot = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebAudioDevice>(sampleRate);
}

}  // namespace hive
