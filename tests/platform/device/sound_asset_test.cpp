#include "platform/device/sound_asset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/resources.h"

namespace hive {
namespace {

TEST(SoundAsset, SoundsAreFoundByNameAndABrokenOneIsAClearError) {
    Resources shipped(HIVE_DATA_DIR);
    RegisterSoundLoader(shipped);
    SoundAsset* click = shipped.Load<SoundAsset>("key_earned");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->clip()->sampleRate(), AudioMixer::kDefaultRate);

    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / "sound_asset_test";
    fs::create_directories(dir / "assets" / "sounds");
    std::ofstream(dir / "assets" / "sounds" / "buzz.wav") << "not a wave";
    Resources broken(dir.string());
    RegisterSoundLoader(broken);
    std::string error;
    Log::StartCapture();
    EXPECT_EQ(broken.Find("buzz", error), nullptr);
    Log::StopCapture();
    EXPECT_NE(error.find("sound \"buzz\""), std::string::npos) << error;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hive
