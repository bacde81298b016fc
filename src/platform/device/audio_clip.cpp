/*
 * Turns WAV bytes into a clip of 16-bit samples at the rate the caller asks for. LoadWav reads the
 * whole file and hands the bytes to FromWav, which walks the chunks, checks the format, decodes
 * each sample to float, folds the channels, resamples and rounds back to 16 bits. Both paths end
 * in FromSamples, which fills in the clip. A failure comes back as a null clip, with the reason
 * passed up in a string that LoadWav logs.
 */
#include "platform/device/audio_clip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/log.h"
#include "platform/math.h"

namespace hive {

namespace {

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters: 0x80
// 0xBB reads as 0xBB80, 48000. The caller must know that both bytes exist.
uint16_t Read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
// Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Read32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

struct WavFormat {
    uint16_t format = 0;
    int channels = 0;
    int rate = 0;
    int bits = 0;
};

// One sample as a float in [-1, 1].
float SampleAt(const uint8_t* p, const WavFormat& f) {
    if (f.format == kFormatFloat) {
        if (f.bits == 32) {
            float v;
            // Copied rather than cast, because a sample can sit at an address not aligned for a
            // float.
            std::memcpy(&v, p, sizeof v);
            // NaN and infinity become silence; one of them would otherwise spread into its
            // neighbours through the channel average and the interpolation.
            return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
        double v;
        std::memcpy(&v, p, sizeof v);
        return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0, 1.0)) : 0.0f;
    }
    switch (f.bits) {
        case 8:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<int16_t>(Read16(p))) / 32768.0f;
        case 24: {
            int32_t v =
                static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                     (static_cast<uint32_t>(p[2]) << 16));
            // For example 0xFFFFFF is 16777215, and taking away 16777216 leaves -1.
            if (v & 0x800000) v -= 0x1000000;  // sign-extended from three bytes
            return static_cast<float>(v) / 8388608.0f;
        }
        // FromWav lets only 8, 16, 24 and 32 bits through for integer PCM, so this case is 32.
        default:
            return static_cast<float>(static_cast<int32_t>(Read32(p))) / 2147483648.0f;
    }
}

// Scaling by 32767 keeps +1 inside the 16-bit range. Decoding divides by 32768, so a 16-bit sample
// of -32768 comes back as -32767.
int16_t ToS16(float v) {
    return static_cast<int16_t>(std::lrint(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::vector<int16_t> samples, int channels,
                                                  int sampleRate) {
    if ((channels != 1 && channels != 2) || sampleRate <= 0) return nullptr;
    auto clip = std::make_shared<AudioClip>();
    // Drops an incomplete last frame, so five stereo samples become four and frameCount() divides
    // evenly.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    clip->_samples = std::move(samples);
    clip->_channels = channels;
    clip->_sampleRate = sampleRate;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(const std::vector<uint8_t>& bytes, int sampleRate,
                                              std::string& error) {
    if (sampleRate <= 0) {
        error = "no output rate";
        return nullptr;
    }
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    // The size test comes first so that the comparisons stay inside the buffer. The length stored
    // in bytes 4 to 7 is not consulted; the real size of the buffer sets the limit.
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return nullptr;
    }
    WavFormat f;
    const uint8_t* data = nullptr;
    size_t dataBytes = 0;
    // Chunks follow one another, each padded to an even length; unknown ones are skipped.
    for (size_t at = 12; at + 8 <= size;) {
        const uint8_t* chunk = b + at;
        const size_t length = Read32(chunk + 4);
        const size_t body = at + 8;
        // The loop condition keeps body at or below size, so this subtraction cannot wrap.
        const size_t available = std::min(length, size - body);  // a cut-off data chunk plays what is there
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The last of the basic fields, the bit depth, ends at byte 16.
            if (available < 16) {
                error = "its format chunk is too short";
                return nullptr;
            }
            f.format = Read16(b + body);
            f.channels = Read16(b + body + 2);
            // Capped at 1048576 before the cast, so that any 32-bit value in the file fits an int.
            f.rate = static_cast<int>(std::min<uint32_t>(Read32(b + body + 4), 1u << 20));
            f.bits = Read16(b + body + 14);
            // The extensible form keeps the real format code in the first two bytes of its
            // sub-format, at offset 24. A chunk too short to hold it keeps 0xFFFE and is refused
            // below.
            if (f.format == kFormatExtensible && available >= 26) f.format = Read16(b + body + 24);
        } else if (std::memcmp(chunk, "data", 4) == 0 && !data) {
            // Points into the caller's bytes without copying. The first data chunk wins, and
            // decoding waits until the loop ends, so the format chunk may come after it.
            data = b + body;
            dataBytes = available;
        }
        if (length > size - body) break;
        // A chunk of 5 bytes takes up 6, so the next header is found at body + 6.
        at = body + length + (length & 1);
    }
    // Ends here with zero channels, which also keeps frameBytes below from being zero.
    if (f.channels == 0) {
        error = "it has no format chunk";
        return nullptr;
    }
    const bool pcm = f.format == kFormatPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
    const bool floating = f.format == kFormatFloat && (f.bits == 32 || f.bits == 64);
    if (!pcm && !floating) {
        error = Str("its sample format (", f.format, ", ", f.bits, " bits) is not integer PCM or float");
        return nullptr;
    }
    if (f.rate <= 0 || f.channels > 64) {
        error = Str("its layout (", f.channels, " channels at ", f.rate, " Hz) cannot be played");
        return nullptr;
    }
    if (!data) {
        error = "it has no data chunk";
        return nullptr;
    }
    // Surround and odd layouts fold to stereo (even channels left, odd right); mono and
    // stereo stay as they are.
    const int outChannels = f.channels == 1 ? 1 : 2;
    const size_t frameBytes = static_cast<size_t>(f.channels) * static_cast<size_t>(f.bits / 8);
    // Rounds down: with six 16-bit channels a frame is 12 bytes, so 100 bytes give 8 frames and
    // the last 4 bytes are dropped.
    const size_t inFrames = dataBytes / frameBytes;
    std::vector<float> source(inFrames * static_cast<size_t>(outChannels), 0.0f);
    for (size_t i = 0; i < inFrames; ++i) {
        const uint8_t* frame = data + i * frameBytes;
        if (outChannels == 1) {
            source[i] = SampleAt(frame, f);
            continue;
        }
        float sums[2] = {0.0f, 0.0f};
        int counts[2] = {0, 0};
        for (int c = 0; c < f.channels; ++c) {
            sums[c & 1] += SampleAt(frame + static_cast<size_t>(c) * static_cast<size_t>(f.bits / 8), f);
            ++counts[c & 1];
        }
        // An average rather than a sum keeps each side within [-1, 1]. This path has at least two
        // channels, so neither count is zero; with three, channels 0 and 2 make the left and
        // channel 1 the right.
        source[i * 2] = sums[0] / static_cast<float>(counts[0]);
        source[i * 2 + 1] = sums[1] / static_cast<float>(counts[1]);
    }
    // Converted to the mixer's rate once, here, by linear interpolation; mixing then only
    // resamples for pitch.
    std::vector<int16_t> samples;
    // Empty data must take this branch, since inFrames - 1 below would wrap. The result is a clip
    // with no frames, not null.
    if (f.rate == sampleRate || inFrames == 0) {
        samples.reserve(source.size());
        for (float v : source) samples.push_back(ToS16(v));
    } else {
        // Source frames per output frame. From 22050 to 44100 Hz it is 0.5, so 100 frames become
        // 200 and output frame 3 reads position 1.5, halfway between source frames 1 and 2.
        const double step = static_cast<double>(f.rate) / sampleRate;
        const size_t outFrames =
            static_cast<size_t>(std::max(0, TruncToInt(static_cast<double>(inFrames) / step)));
        samples.reserve(outFrames * static_cast<size_t>(outChannels));
        for (size_t o = 0; o < outFrames; ++o) {
            // Multiplied afresh for each frame, so rounding errors do not add up over a long clip.
            const double position = static_cast<double>(o) * step;
            const size_t i = std::min(static_cast<size_t>(std::max(0, TruncToInt(position))), inFrames - 1);
            // The last source frame has no successor and is blended with itself.
            const size_t j = std::min(i + 1, inFrames - 1);
            const float t = static_cast<float>(position - static_cast<double>(i));
            for (int c = 0; c < outChannels; ++c) {
                float a = source[i * static_cast<size_t>(outChannels) + static_cast<size_t>(c)];
                float z = source[j * static_cast<size_t>(outChannels) + static_cast<size_t>(c)];
                samples.push_back(ToS16(a + (z - a) * t));
            }
        }
    }
    return FromSamples(std::move(samples), outChannels, sampleRate);
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(const std::string& path, int sampleRate, std::string* whyNot) {
    std::string error;
    std::shared_ptr<AudioClip> clip;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "it cannot be opened";
    } else {
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        clip = FromWav(bytes, sampleRate, error);
    }
    if (!clip) {
        Log::Error(Str("audio: cannot load sound ", path, ": ", error));
        if (whyNot) *whyNot = error;
        return nullptr;
    }
    clip->_name = path;
    return clip;
}

}  // namespace hive
