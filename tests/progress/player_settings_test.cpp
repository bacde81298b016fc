#include "progress/player_settings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/log.h"
#include "platform/store/key_value_store.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

TEST(PlayerSettingsTest, ChoicesOutliveTheRunTheStoreWipeAndASceneReload) {
    TempDir dir;
    {
        TestGame game;
        auto& settings = game.engine().Service<PlayerSettings>();
        settings.Open(dir.path());
        EXPECT_TRUE(settings.soundOn());
        EXPECT_TRUE(settings.vibrationOn());
        EXPECT_FALSE(settings.fullResolution());
        settings.SetSoundOn(false);
        settings.SetFullResolution(true);
        game.store().DeleteAll();  // an island change or the reload button
        ASSERT_TRUE(game.LoadBuildIndex(1));
        EXPECT_FALSE(game.engine().Service<PlayerSettings>().soundOn());
    }
    TestGame next;
    auto& settings = next.engine().Service<PlayerSettings>();
    settings.Open(dir.path());
    EXPECT_FALSE(settings.soundOn());
    EXPECT_TRUE(settings.vibrationOn());
    EXPECT_TRUE(settings.fullResolution());
}

TEST(PlayerSettingsTest, AFileThatIsNotOursLeavesBothOnAndSaysSo) {
    struct Case {
        const char* text;
        bool sound;
        bool warned;
    } cases[] = {
        {"not json at all", true, true},
        {"[1, 2]", true, true},
        {R"({"sound": "off", "vibration": 0})", true, false},  // wrong types are ignored field by field
        {R"({"sound": false})", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // Open reads it.
        std::ofstream(dir.Path(PlayerSettings::kFileName)) << c.text;
        TestGame game;
        // Capture has to start before Open, which is where the warning is logged.
        Log::StartCapture();
        auto& settings = game.engine().Service<PlayerSettings>();
        settings.Open(dir.path());
        const int warnings = Log::CountContaining("not a settings file", LogLevel::Warning);
        Log::StopCapture();
        EXPECT_EQ(settings.soundOn(), c.sound);
        EXPECT_TRUE(settings.vibrationOn());
        EXPECT_EQ(warnings, c.warned ? 1 : 0);
    }
}

}  // namespace
}  // namespace hive
