#include "ui/ui_settings_panel.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_service.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progress/player_settings.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Hidden buttons are searched too, since the switches are inactive until the panel is opened. The
// result is null when no button has that name, and LabelOf needs a real one.
Button* ButtonOf(TestGame& game, const char* parent, const char* name) {
    for (Button* b : game.Find(parent)->GetComponentsInChildren<Button>(true))
        if (b->gameObject().name() == name) return b;
    return nullptr;
}
std::string LabelOf(Button* b) {
    return b->GetComponentInChildren<Text>(true)->text();
}

TEST(UISettingsPanelTest, TheGearOpensTheSwitchesAndTheyHoldAcrossTheNextIsland) {
    TestGame game;
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step(2);
    Button* open = ButtonOf(game, "SettingsPanel", "Open");
    Button* sound = ButtonOf(game, "SettingsPanel", "Sound");
    Button* vibration = ButtonOf(game, "SettingsPanel", "Vibration");
    Button* close = ButtonOf(game, "SettingsPanel", "Close");
    ASSERT_TRUE(open && sound && vibration && close);
    EXPECT_FALSE(sound->gameObject().activeInHierarchy());
    open->Click();
    EXPECT_TRUE(sound->gameObject().activeInHierarchy());
    EXPECT_EQ(LabelOf(sound), "Sound: on");

    sound->Click();
    vibration->Click();
    EXPECT_EQ(LabelOf(sound), "Sound: off");
    EXPECT_EQ(LabelOf(vibration), "Vibration: off");
    EXPECT_TRUE(game.engine().Service<AudioService>().muted());
    close->Click();
    EXPECT_FALSE(sound->gameObject().activeInHierarchy());

    // Wiped before the load, so the next level cannot simply read the choice back from what the
    // store held until now.
    game.store().DeleteAll();  // the wipe of an island change
    ASSERT_TRUE(game.LoadBuildIndex(1));
    game.Step(2);
    EXPECT_FALSE(game.engine().Service<PlayerSettings>().soundOn());
    // Looked up afresh, because the earlier pointers belong to the previous level's panel.
    EXPECT_EQ(LabelOf(ButtonOf(game, "SettingsPanel", "Sound")), "Sound: off")
        << "the next island shows it too";
    EXPECT_TRUE(game.engine().Service<AudioService>().muted());
    ButtonOf(game, "SettingsPanel", "Open")->Click();
    // A second click turns the sound on again, so the switch also works from a carried-over "off".
    ButtonOf(game, "SettingsPanel", "Sound")->Click();
    EXPECT_FALSE(game.engine().Service<AudioService>().muted());
}

// Full resolution is a choice only where the screen can draw fewer pixels than it has (the
// browser); elsewhere a switch that changes nothing is not shown.
TEST(UISettingsPanelTest, TheResolutionSwitchShowsOnlyWhereTheScreenOffersIt) {
    for (bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        TestGame game;
        auto& settings = game.engine().Service<PlayerSettings>();
        settings.SetOffersResolution(offered);
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        ButtonOf(game, "SettingsPanel", "Open")->Click();
        Button* resolution = ButtonOf(game, "SettingsPanel", "Resolution");
        ASSERT_TRUE(resolution);
        EXPECT_EQ(resolution->gameObject().activeInHierarchy(), offered);
        if (!offered) continue;
        EXPECT_EQ(LabelOf(resolution), "Full resolution: off");
        resolution->Click();
        EXPECT_TRUE(settings.fullResolution());
        EXPECT_EQ(LabelOf(resolution), "Full resolution: on");
    }
}

// The report button asks whoever files reports (the window, the browser) and says what it did;
// with nobody to ask it says so instead of pretending.
TEST(UISettingsPanelTest, TheReportButtonAsksForAReportAndSaysWhatWasDone) {
    TestGame game;
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step(2);
    ButtonOf(game, "SettingsPanel", "Open")->Click();
    Button* report = ButtonOf(game, "SettingsPanel", "Report");
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->gameObject().activeInHierarchy());
    EXPECT_EQ(LabelOf(report), "Report a problem");
    report->Click();
    EXPECT_EQ(LabelOf(report), "No report here");
    int asked = 0;
    Subscription filer = UISettingsPanel::ReportAsked.Subscribe([&] {
        ++asked;
        UISettingsPanel::reportDone = "Report saved beside the save";
    });
    report->Click();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(LabelOf(report), "Report saved beside the save");
}

}  // namespace
}  // namespace hive
