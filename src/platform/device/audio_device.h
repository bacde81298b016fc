#pragma once
// Where the mixed sound goes: a queue of interleaved stereo 16-bit frames that the
// hardware drains at the mixer's rate. AudioOutput decides how much to mix; a device only
// says how much it still holds and takes more. One implementation per backend (SDL on the
// desktop, Web Audio in the browser), chosen when the program is linked.
#include <cstdint>
#include <memory>
#include <string>

namespace hive {

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Frames queued and not yet played.
    virtual int QueuedFrames() const = 0;
    virtual void Queue(const int16_t* interleavedStereo, int frames) = 0;
    // "pulseaudio", "Web Audio": for the log.
    virtual std::string Describe() const = 0;

    // Null with the reason in `whyNot` when no usable device can be opened (none present, or
    // one that plays to nobody, such as SDL's dummy driver).
    static std::unique_ptr<AudioDevice> Open(int sampleRate, std::string& whyNot);
};

}  // namespace hive
