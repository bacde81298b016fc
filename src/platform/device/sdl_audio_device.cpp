// The desktop's sound device: SDL's audio in push mode, queued from the game's thread.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/device/audio_device.h"
#include "platform/log.h"

namespace hive {

namespace {

// ALSA prints its own complaints on standard error (a machine without a sound card gets
// eight "ALSA lib" lines as SDL probes it). They go to the debug log instead: -v shows them.
// SDL loads ALSA itself at run time, so it is reached the same way, and only if present.
void AlsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    Log::Debug(Str("sound: ALSA: ", function ? function : "", ": ", text));
}

void RouteAlsaMessagesToTheLog() {
    static bool done = false;
    if (done) return;
    done = true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    // Kept open for the rest of the run: SDL's own dlopen then shares this instance.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(&AlsaToLog);
}

class SdlAudioDevice final : public AudioDevice {
  public:
    ~SdlAudioDevice() override {
        if (_device) SDL_CloseAudioDevice(_device);
        if (_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    }

    bool Open(int sampleRate, std::string& whyNot) {
        RouteAlsaMessagesToTheLog();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            whyNot = SDL_GetError();
            return false;
        }
        _subsystem = true;
        const char* driver = SDL_GetCurrentAudioDriver();
        if (driver && std::strcmp(driver, "dummy") == 0) {
            whyNot = "the dummy audio driver";
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = sampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = nullptr;  // queued from the game thread
        // No changes allowed: SDL converts to whatever the hardware wants.
        _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (_device == 0) {
            whyNot = SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(_device, 0);
        return true;
    }

    int QueuedFrames() const override {
        return static_cast<int>(SDL_GetQueuedAudioSize(_device) / (2 * sizeof(int16_t)));
    }

    void Queue(const int16_t* interleavedStereo, int frames) override {
        if (frames <= 0) return;
        SDL_QueueAudio(_device, interleavedStereo, static_cast<Uint32>(frames) * 2 * sizeof(int16_t));
    }

    std::string Describe() const override {
        const char* driver = SDL_GetCurrentAudioDriver();
        return driver ? driver : "SDL audio";
    }

  private:
    SDL_AudioDeviceID _device = 0;
    bool _subsystem = false;
};

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(int sampleRate, std::string& whyNot) {
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->Open(sampleRate, whyNot)) return nullptr;
    return device;
}

}  // namespace hive
