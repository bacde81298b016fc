/*
 * Plays a generated tone through the game loop and counts the frames until its source falls quiet,
 * so lengths are checked in game time. The fixture registers the tone, then loads a scene whose
 * source refers to it by name. A second test repeats this on SDL's dummy driver, and the last
 * checks the record of haptic impacts.
 */
#include "platform/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/audio_service.h"
#include "platform/haptics/haptics_service.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "support/test_game.h"

namespace hive {
namespace {

// A half-second tone registered as the sound "test_tone", and a source that plays it.
class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto clip = AudioClip::FromSamples(std::vector<int16_t>(AudioMixer::kDefaultRate / 2, 8000), 1,
                                           AudioMixer::kDefaultRate);
        auto sound = std::make_unique<SoundAsset>(clip);
        sound->SetName("test_tone");
        // The sound must be registered before the scene loads, because the scene names it as its
        // _clip.
        game.engine().resources().Add(std::move(sound));
        ASSERT_TRUE(game.LoadJson(R"({"objects": [{"name": "Speaker", "components": [
            {"type": "AudioSource", "_clip": "test_tone", "_volume": 0.8}]}]})"));
        source = game.Get<AudioSource>("Speaker");
        ASSERT_NE(source, nullptr);
        ASSERT_NE(source->clip(), nullptr);
    }
    // Frames of 1/60 s until the source falls quiet.
    int FramesPlaying(int limit = 600) {
        int frames = 0;
        // The limit, ten seconds of frames by default, keeps a source that never stops from
        // hanging the test.
        while (source->isPlaying() && frames < limit) {
            game.Step();
            ++frames;
        }
        return frames;
    }

    TestGame game;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, PitchDelayStopAndRestartThroughTheMixer) {
    struct Case {
        float pitch;
        float delay;
        int frames;
    } cases[] = {{1.0f, 0.0f, 30}, {2.0f, 0.0f, 15}, {1.0f, 0.25f, 45}, {0.5f, 0.0f, 60}};
    // The expected count is 60 * (0.5 / pitch + delay): pitch 2 gives 15 frames, and a delay of
    // 0.25 s gives 15 + 30 = 45.
    for (const Case& c : cases) {
        source->SetPitch(c.pitch);
        source->PlayDelayed(c.delay);
        EXPECT_TRUE(source->isPlaying());
        EXPECT_NEAR(FramesPlaying(), c.frames, 1) << "pitch " << c.pitch << " delay " << c.delay;
    }

    source->SetPitch(1.0f);
    source->Play();
    // Twenty of the thirty frames are used up, so a source that resumed would last only ten more.
    game.Step(20);
    source->Stop();
    source->Play();  // from the top again: the whole clip
    EXPECT_NEAR(FramesPlaying(), 30, 1);

    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying()) << "a disabled source falls silent";
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "and does not start";
}

TEST_F(AudioSourceTest, AWindowWithoutASoundDeviceRunsSilentAndSaysSoOnce) {
    // Has to be set before OpenOutput, and is unset at the end so that later tests in the process
    // do not inherit it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& audio = game.engine().Service<AudioService>();
    EXPECT_TRUE(audio.silent()) << "no output opened yet";
    Log::StartCapture();
    // Opened twice, so that the single warning counted below shows the repeat adds none.
    audio.OpenOutput();
    audio.OpenOutput();
    EXPECT_TRUE(audio.hasOutput());
    EXPECT_TRUE(audio.silent());
    source->Play();
    EXPECT_NEAR(FramesPlaying(), 30, 2) << "time still runs for the sounds";
    audio.PlayOneShot(nullptr);
    EXPECT_EQ(Log::CountContaining("runs silent", LogLevel::Warning), 1);
    Log::StopCapture();
    unsetenv("SDL_AUDIODRIVER");
}

TEST(HapticsService, RecordsEveryImpactInOrder) {
    TestGame game;
    auto& haptics = game.engine().Service<HapticsService>();
    haptics.Impact(HapticImpact::Medium);
    haptics.Impact(HapticImpact::Heavy);
    // The repeated impact shows that equal ones in a row are kept, not merged.
    haptics.Impact(HapticImpact::Heavy);
    EXPECT_EQ(haptics.recorded(),
              (std::vector<HapticImpact>{HapticImpact::Medium, HapticImpact::Heavy, HapticImpact::Heavy}));
    haptics.ClearRecord();
    EXPECT_TRUE(haptics.recorded().empty());
}

}  // namespace
}  // namespace hive
