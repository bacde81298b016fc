#include "platform/device/audio_mixer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/device/audio_output.h"
#include "platform/log.h"

namespace hive {
namespace {

// Shared by the mixers and the test clips, so at pitch 1 one clip frame is one output frame.
constexpr int kRate = 48000;

// The default 16384 is half of full scale, 0.5 as a float. Channels are interleaved, hence frames
// * channels samples.
std::shared_ptr<AudioClip> Constant(int frames, int16_t value = 16384, int channels = 1) {
    return AudioClip::FromSamples(std::vector<int16_t>(static_cast<size_t>(frames * channels), value),
                                  channels, kRate);
}

// Mixes in small blocks until the voice stops; returns how many frames carried sound.
int SoundingFrames(AudioMixer& mixer, VoiceId voice, int limit = kRate * 10) {
    std::vector<float> block(256 * 2);
    int sounding = 0;
    for (int done = 0; done < limit && mixer.IsPlaying(voice); done += 256) {
        mixer.Mix(block.data(), 256);
        // Counts frames rather than blocks, as the last block may be part full: 4800 frames are 18
        // blocks and 192 more. Only the left sample of each pair is read.
        for (int f = 0; f < 256; ++f)
            if (block[f * 2] != 0.0f) ++sounding;
    }
    return sounding;
}

TEST(AudioMixer, PitchResamplesAClipToTheExpectedLength) {
    struct Case {
        float pitch;
        int frames;
    } cases[] = {{1.0f, 4800}, {2.0f, 2400}, {0.5f, 9600}, {1.5f, 3200}};
    // The length is 4800 / pitch, so 1.5 gives 3200.
    for (const Case& c : cases) {
        AudioMixer mixer(kRate);
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, Constant(4800));
        mixer.SetPitch(v, c.pitch);
        mixer.Play(v);
        EXPECT_EQ(SoundingFrames(mixer, v), c.frames) << "pitch " << c.pitch;
    }
}

TEST(AudioMixer, DelayVolumeStopAndRestart) {
    AudioMixer mixer(kRate);
    VoiceId v = mixer.CreateVoice();
    mixer.SetClip(v, Constant(1000, 16384, 2));
    mixer.SetVolume(v, 0.5f);
    mixer.Play(v, 0.01);  // 480 frames of silence first
    // Room for 480 silent and 1000 sounding frames with some to spare, so the end shows too; frame
    // f starts at out[f * 2].
    std::vector<float> out(2000 * 2);
    mixer.Mix(out.data(), 2000);
    EXPECT_EQ(out[479 * 2], 0.0f);
    // Half scale from the sample times the volume of 0.5.
    EXPECT_NEAR(out[480 * 2], 0.25f, 1e-4f);
    EXPECT_NEAR(out[480 * 2 + 1], 0.25f, 1e-4f);
    EXPECT_NEAR(out[1479 * 2], 0.25f, 1e-4f);
    EXPECT_EQ(out[1480 * 2], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(v));

    mixer.Play(v);
    // Uses up 600 of the 1000 frames; resuming instead of restarting would leave 400.
    mixer.Mix(out.data(), 600);
    mixer.Play(v);  // restarts from the top: a full clip plays again
    EXPECT_EQ(SoundingFrames(mixer, v), 1000);
    mixer.Play(v);
    mixer.Stop(v);
    EXPECT_FALSE(mixer.IsPlaying(v));
    // out still holds sound from an earlier mix, so a zero shows that Mix overwrites the buffer
    // rather than adding to it.
    mixer.Mix(out.data(), 100);
    EXPECT_EQ(out[0], 0.0f);
}

TEST(AudioMixer, VoicesAddUpClipAtFullScaleAndStaleIdsAreIgnored) {
    AudioMixer mixer(kRate);
    VoiceId a = mixer.CreateVoice(), b = mixer.CreateVoice();
    for (VoiceId v : {a, b}) {
        mixer.SetClip(v, Constant(100, 30000));
        mixer.Play(v);
    }
    std::vector<int16_t> pcm(10 * 2);
    // 30000 + 30000 = 60000 passes the 16-bit limit; wrapped round it would read -5536.
    mixer.MixS16(pcm.data(), 10);
    EXPECT_EQ(pcm[0], 32767) << "two loud voices clip instead of wrapping round";

    mixer.DestroyVoice(a);
    VoiceId reused = mixer.CreateVoice();
    // The slot number is the same but the ids differ, so the old id cannot pass for the new one.
    EXPECT_EQ(reused.index, a.index);
    EXPECT_NE(reused, a);
    mixer.Play(a);  // stale: must not start the new voice in that slot
    mixer.SetPitch(a, 3.0f);
    EXPECT_FALSE(mixer.IsPlaying(reused));
    EXPECT_FALSE(mixer.IsPlaying(a));
    mixer.SetPitch(b, std::numeric_limits<float>::quiet_NaN());
    mixer.Play(b, std::numeric_limits<double>::infinity());
    EXPECT_TRUE(mixer.IsPlaying(b));
}

TEST(AudioMixer, OneShotsFreeTheirVoiceWhenTheyEnd) {
    AudioMixer mixer(kRate);
    mixer.PlayOneShot(Constant(300), 1.0f, 1.0f);
    mixer.PlayOneShot(nullptr);
    std::vector<float> out(400 * 2);
    mixer.Mix(out.data(), 400);
    EXPECT_NE(out[299 * 2], 0.0f);
    EXPECT_EQ(out[300 * 2], 0.0f);
    // The one-shot had slot 1; if it still held it, a new voice would get another number.
    VoiceId next = mixer.CreateVoice();
    EXPECT_EQ(next.index, 1u) << "the one-shot's slot was given back";
}

TEST(AudioClip, WavFilesAreConvertedToTheMixerRate) {
    std::string path = std::string(HIVE_DATA_DIR) + "/assets/sounds/bee_arrived.wav";
    std::shared_ptr<AudioClip> clip = AudioClip::LoadWav(path, kRate);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->sampleRate(), kRate);
    EXPECT_NEAR(clip->durationSeconds(), 0.22, 0.002);  // made at 44.1 kHz, same length at 48
    Log::StartCapture();
    EXPECT_EQ(AudioClip::LoadWav(path + ".missing", kRate), nullptr);
    EXPECT_EQ(AudioClip::LoadWav(std::string(HIVE_DATA_DIR) + "/../CMakeLists.txt", kRate), nullptr);
    EXPECT_EQ(Log::CountContaining("audio: cannot load sound", LogLevel::Error), 2);
    Log::StopCapture();
}

// A WAV file's bytes: a format chunk, an unknown chunk of odd length to skip, then the data.
std::vector<uint8_t> Wav(uint16_t format, int channels, int rate, int bits,
                         const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    // WAV numbers are little-endian, so the lowest byte goes first: put(16, 4) writes 16, 0, 0, 0.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size is left at 0, so the cases that load also require a reader that does not
    // depend on it.
    put(0, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate * channels * bits / 8), 4);
    put(static_cast<uint32_t>(channels * bits / 8), 2);
    put(static_cast<uint32_t>(bits), 2);
    tag("LIST");
    // The size says 3 but 4 bytes follow. A reader that skips only 3 lands on the pad byte and
    // misses the data chunk.
    put(3, 4);
    b.insert(b.end(), {1, 2, 3, 0});  // padded to even
    tag("data");
    put(static_cast<uint32_t>(data.size()), 4);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(AudioClip, ReadsTheWavLayoutsItMayBeGivenAndRefusesTheRest) {
    std::vector<uint8_t> s16(4 * 2 * 2);  // four stereo frames of 16 bits: left half scale, right silent
    // Byte 1 of each 4-byte frame is the high byte of the left sample, which becomes 0x4000 =
    // 16384.
    for (int f = 0; f < 4; ++f) s16[f * 4 + 1] = 0x40;
    // 8-bit samples are unsigned around 128: (192 - 128) * 256 = 16384.
    std::vector<uint8_t> u8(8, 192);                      // mono, half scale
    std::vector<uint8_t> s24 = {0, 0, 0x40, 0, 0, 0x40};  // mono, two frames
    std::vector<uint8_t> f32(4 * 3 * 4);                  // three channels fold to stereo
    for (size_t i = 0; i < f32.size(); i += 4) {
        float v = 0.5f;
        std::memcpy(&f32[i], &v, 4);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int channels;  // 0: refused
        // Counted at the mixer's rate: 8 frames recorded at half of it become 16.
        int frames;
        int16_t first;
    } cases[] = {
        {"16-bit stereo", Wav(1, 2, kRate, 16, s16), 2, 4, 16384},
        {"8-bit mono", Wav(1, 1, kRate, 8, u8), 1, 8, 16384},
        {"24-bit mono", Wav(1, 1, kRate, 24, s24), 1, 2, 16384},
        {"float, three channels", Wav(3, 3, kRate, 32, f32), 2, 4, 16384},
        {"half the rate doubles the frames", Wav(1, 1, kRate / 2, 8, u8), 1, 16, 16384},
        {"a cut-off data chunk plays what is there",
         [&] {
             auto b = Wav(1, 1, kRate, 8, u8);
             // Three of the eight data bytes go while the header still says eight, leaving five
             // frames.
             b.resize(b.size() - 3);
             return b;
         }(),
         1, 5, 16384},
        {"ADPCM", Wav(2, 1, kRate, 4, u8), 0, 0, 0},
        {"no channels", Wav(1, 0, kRate, 16, s16), 0, 0, 0},
        {"text", std::vector<uint8_t>{'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e'}, 0, 0, 0},
        {"only a header", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        std::shared_ptr<AudioClip> clip = AudioClip::FromWav(c.bytes, kRate, error);
        if (c.channels == 0) {
            EXPECT_EQ(clip, nullptr) << c.what;
            EXPECT_FALSE(error.empty()) << c.what;
            continue;
        }
        ASSERT_NE(clip, nullptr) << c.what << ": " << error;
        EXPECT_EQ(clip->channels(), c.channels) << c.what;
        EXPECT_EQ(clip->frameCount(), c.frames) << c.what;
        EXPECT_NEAR(clip->samples()[0], c.first, 2) << c.what;
        if (std::string(c.what) == "16-bit stereo") {
            EXPECT_EQ(clip->samples()[1], 0) << "the right channel stays apart";
        }
    }
}

TEST(AudioClip, EveryGameSoundLoads) {
    for (const char* name : {"bee_arrived", "beehive_upgraded", "key_earned"}) {
        std::shared_ptr<AudioClip> clip =
            AudioClip::LoadWav(std::string(HIVE_DATA_DIR) + "/assets/sounds/" + name + ".wav", kRate);
        ASSERT_NE(clip, nullptr) << name;
        EXPECT_GT(clip->durationSeconds(), 0.02) << name;
        EXPECT_LT(clip->durationSeconds(), 1.0) << name;
    }
}

TEST(AudioOutput, WithoutASoundDeviceTheGameRunsSilentAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioMixer mixer(kRate);
    Log::StartCapture();
    {
        AudioOutput output(mixer);
        EXPECT_TRUE(output.silent());
        VoiceId v = mixer.CreateVoice();
        mixer.SetClip(v, Constant(kRate / 10));  // 0.1 s
        mixer.Play(v);
        // The sound lasts 6 frames of 1/60 s. Five updates reach 0.083 s and seven 0.117 s, so
        // neither check sits on the rounding edge at 0.1.
        for (int frame = 0; frame < 5; ++frame) output.Update(1.0 / 60.0);
        EXPECT_TRUE(mixer.IsPlaying(v));
        for (int frame = 0; frame < 2; ++frame) output.Update(1.0 / 60.0);
        EXPECT_FALSE(mixer.IsPlaying(v)) << "silent voices still end when they would have";
    }
    EXPECT_EQ(Log::CountContaining("runs silent", LogLevel::Warning), 1);
    Log::StopCapture();
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace hive
