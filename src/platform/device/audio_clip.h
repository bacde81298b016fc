#pragma once
// A sound in memory: 16-bit PCM, mono or stereo, at the mixer's rate. WAV files (integer
// PCM of 8 to 32 bits or float, any number of channels) are read here and converted once at
// load (format and rate), so mixing only resamples for pitch.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace hive {

class AudioClip {
  public:
    // Null, with an error naming the file, when it is missing or not a WAV file this can
    // read; `whyNot` (when given) gets the reason alone.
    static std::shared_ptr<AudioClip> LoadWav(const std::string& path, int sampleRate,
                                              std::string* whyNot = nullptr);
    // The bytes of a WAV file; null with the reason in `error` when they are not one.
    static std::shared_ptr<AudioClip> FromWav(const std::vector<uint8_t>& bytes, int sampleRate,
                                              std::string& error);
    // From interleaved samples; channels is 1 or 2.
    static std::shared_ptr<AudioClip> FromSamples(std::vector<int16_t> samples, int channels, int sampleRate);

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    int frameCount() const { return static_cast<int>(_samples.size() / static_cast<size_t>(_channels)); }
    double durationSeconds() const { return static_cast<double>(frameCount()) / _sampleRate; }
    const std::vector<int16_t>& samples() const { return _samples; }
    const std::string& name() const { return _name; }

  private:
    std::vector<int16_t> _samples;
    int _channels = 1;
    int _sampleRate = 48000;
    std::string _name;
};

}  // namespace hive
