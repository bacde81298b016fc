// Island progression on the committed islands: the stored level chooses the island before
// anything of the wrong one starts, "FlowerZone_14" finishes an island, the next-island button
// moves on with the honey held, and the restart button asks before it wipes anything.
#include "level/island_switcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "flowers/flower_box.h"
#include "platform/input/input.h"
#include "platform/ui/ui_image.h"
#include "progress/save_load_system.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

Button* ButtonAt(TestGame& game, const std::string& name) {
    return game.Get<Button>(name);
}

// Picks the zone until it reports itself mined, then runs one frame, so callers see the state
// after the game has had a turn to react. ASSERT_NE returns only from this helper: with a missing
// zone the calling test still carries on.
void ClearZone(TestGame& game, const std::string& name) {
    FlowerBox* zone = game.Get<FlowerBox>(name);
    ASSERT_NE(zone, nullptr) << name;
    while (!zone->IsMined()) zone->PickResource();
    game.Step();
}

// The program opens scene 0; the stored level sends it on. Nothing of scene 0 takes a first
// frame, so its save system replays nothing there (zone names repeat from island to island).
TEST(IslandSwitcher, TheStoredLevelOpensItsIslandWithoutStartingTheFirst) {
    // Levels 1, 2 and 3 open scenes 0, 1 and 2; the other values listed, zero and negatives
    // included, open scene 0. INT32_MIN is there because taking 1 from it would overflow an
    // int32_t.
    const struct {
        int level, scene;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 0}, {7, 0}, {0, 0}, {-5, 0}, {INT32_MIN, 0}, {INT32_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        TestGame game;
        game.store().SetInt(kLevelKey, c.level);
        // A log of one entry: the entry is stored under its index, "0", and the action number
        // holds the count, 1.
        game.store().SetString("0", "bought FlowerZone_3");
        game.store().SetInt(kActionNumberKey, 1);
        // Both counters run from before the load, so they cover scene 0 and the island it sends
        // the player to. If scene 0 replayed its log as well, a stored level of 2 would give 2
        // here instead of 1.
        int replayed = 0, restored = 0;
        Subscription a = SaveLoadSystem::LoadedBoughtZone.Subscribe([&](const std::string&) { ++replayed; });
        Subscription b = SaveLoadSystem::UpdateHoneyAndKeys.Subscribe([&](int32_t, int32_t) { ++restored; });
        ASSERT_TRUE(game.engine().LoadSceneNow(0));
        game.Step(2);
        EXPECT_EQ(game.engine().activeSceneBuildIndex(), c.scene);
        // The level is kept as stored even when it has no scene of its own: 7 opens scene 0 and
        // stays 7.
        EXPECT_EQ(UserData::Level, c.level);
        EXPECT_EQ(replayed, 1);
        EXPECT_EQ(restored, 1);
        EXPECT_TRUE(game.Get<FlowerBox>("FlowerZone_3")->IsBought());
    }
}

TEST(IslandSwitcher, FlowerZone14FinishesTheIslandAndTheButtonMovesOnWithTheHoneyHeld) {
    TestGame game;
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step();
    IslandSwitcher* switcher = game.Get<IslandSwitcher>("Switcher");
    Button* next = ButtonAt(game, "NextIsland");
    ASSERT_TRUE(switcher && next);
    // The price is read from the switcher, so the checks below hold whatever the scene charges.
    const int32_t cost = switcher->NextIslandCost();
    EXPECT_EQ(game.Find("NextIsland")->transform().Find("Cost")->gameObject().GetComponent<Text>()->text(),
              "needs " + std::to_string(cost) + " honey");

    // The undimmed colour is taken before any zone is cleared and serves as the baseline for both
    // colour checks below.
    const Color bright = next->GetComponent<UiImage>()->color();
    ClearZone(game, "FlowerZone_1");
    EXPECT_FALSE(next->gameObject().activeSelf()) << "another zone does not finish the island";
    ClearZone(game, "FlowerZone_14");
    EXPECT_TRUE(next->gameObject().activeSelf());
    EXPECT_TRUE(switcher->isLevelFinished);
    // The flag is stored as the text "True", not as an integer, so it has to be read with
    // GetString.
    EXPECT_EQ(game.store().GetString(kIsLevelFinishedKey), "True");

    // Short of honey: dimmed, and a tap does nothing.
    UserData::Honey = cost - 1;
    // Honey is written straight to the static, so a frame has to pass before the button's colour
    // can follow it.
    game.Step();
    EXPECT_NE(next->GetComponent<UiImage>()->color(), bright);
    int ended = 0;
    Subscription s = IslandSwitcher::LevelEnded.Subscribe([&] { ++ended; });
    next->Click();
    // The frame gives a scene change that was merely put off the chance to show.
    game.Step();
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(game.engine().activeSceneBuildIndex(), 0);

    // Exactly enough: two taps in one frame move on once.
    UserData::Honey = cost;
    game.Step();
    EXPECT_EQ(next->GetComponent<UiImage>()->color(), bright);
    next->Click();
    next->Click();
    // Checked before any frame runs: the event and the level change happen inside the first Click.
    // A second tap that got through would make these 2 and 3.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(UserData::Level, 2);
    game.Step(2);
    EXPECT_EQ(game.engine().activeSceneBuildIndex(), 1);
    EXPECT_EQ(UserData::Honey, cost) << "held, not paid";
    KeyValueStore& store = game.store();
    EXPECT_EQ(store.GetInt(kLevelKey), 2);
    EXPECT_EQ(store.GetInt(kSavedKey), 1);
    EXPECT_EQ(store.GetInt(kHoneyKey), cost);
    EXPECT_FALSE(store.HasKey(kNeedLoadKey));
    EXPECT_FALSE(store.HasKey(kActionNumberKey)) << "the new island's log is empty";
    // Zone names repeat on the next island, so a key left behind here would be read as progress
    // there.
    EXPECT_FALSE(store.HasKey("FlowerZone_1"));
    // The zone is looked up again after the move, so this is the new island's FlowerZone_14, not
    // the one mined above.
    EXPECT_FALSE(game.Get<FlowerBox>("FlowerZone_14")->IsBought());
}

// At INT32_MAX there is no next level to count to, since adding 1 would overflow. Buying the
// island leaves the level where it is, and scene 0 opens again.
TEST(IslandSwitcher, TheLastLevelThereIsStaysTheLastWhenTheIslandIsBought) {
    TestGame game;
    game.store().SetInt(kLevelKey, INT32_MAX);
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step();
    ClearZone(game, "FlowerZone_14");
    UserData::Honey = game.Get<IslandSwitcher>("Switcher")->NextIslandCost();
    ButtonAt(game, "NextIsland")->Click();
    game.Step(2);
    EXPECT_EQ(UserData::Level, INT32_MAX);
    EXPECT_EQ(game.engine().activeSceneBuildIndex(), 0);
}

Text* CostLine(TestGame& game) {
    return game.Find("NextIsland")->transform().Find("Cost")->gameObject().GetComponent<Text>();
}

// Short of honey the button says what it needs; able to pay, it says only "Next island", in its
// bright look, and breathes. Either way round, as the honey comes and goes.
TEST(IslandSwitcher, TheButtonSaysWhatItNeedsUntilThePlayerCanPayThenLooksReady) {
    TestGame game;
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step();
    IslandSwitcher* switcher = game.Get<IslandSwitcher>("Switcher");
    Button* next = ButtonAt(game, "NextIsland");
    const Color bright = next->GetComponent<UiImage>()->color();
    const int32_t cost = switcher->NextIslandCost();
    ClearZone(game, "FlowerZone_14");
    const struct {
        int32_t honey;
        bool ready;
    } cases[] = {{0, false}, {cost - 1, false}, {cost, true}, {cost * 3, true}, {cost - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("honey " + std::to_string(c.honey));
        UserData::Honey = c.honey;
        game.StepSeconds(0.5);
        EXPECT_EQ(switcher->nextIslandReady(), c.ready);
        EXPECT_EQ(next->GetComponent<UiImage>()->color() == bright, c.ready);
        EXPECT_EQ(CostLine(game)->gameObject().activeSelf(), !c.ready)
            << "no price of what the player can pay";
        if (!c.ready) {
            EXPECT_EQ(CostLine(game)->text(), "needs " + std::to_string(cost) + " honey");
            EXPECT_EQ(next->transform().localScale(), Vec3(1.0f))
                << "a button that cannot be used stays still";
        }
    }
    UserData::Honey = cost;
    float smallest = 2, largest = 0;
    for (int i = 0; i < 120; ++i) {
        game.Step();
        smallest = std::min(smallest, next->transform().localScale().x);
        largest = std::max(largest, next->transform().localScale().x);
    }
    EXPECT_LT(smallest, 1.01f);
    EXPECT_GT(largest, 1.02f) << "it pulses";
    EXPECT_LT(largest, 1.1f) << "gently";
}

// Moving on from the third island waits for the closing screen, once per pass: a save taken
// while it shows restarts on the finished island, and the screen comes back once more before the
// first island does.
TEST(IslandSwitcher, TheThirdIslandEndsWithTheClosingScreenOncePerPassAlsoAfterARestart) {
    TempDir dir;
    const std::string path = dir.Path("save.db");
    auto open = [&] {
        EngineOptions o;
        o.store = OpenSqliteStore(path);
        return std::make_unique<TestGame>(std::move(o));
    };
    int32_t cost = 0;
    {
        auto game = open();
        game->store().SetInt(kLevelKey, 3);  // as the move on from the second island left it
        ASSERT_TRUE(game->LoadBuildIndex(2));
        game->StepSeconds(90);
        ResourceItem::ResourceEarned.Raise(ResourceType::Honey, 40);
        ClearZone(*game, "FlowerZone_14");
        cost = game->Get<IslandSwitcher>("Switcher")->NextIslandCost();
        UserData::Honey = cost;
        game->Step();
        GameObject* closing = game->Find("Closing");
        ASSERT_NE(closing, nullptr);
        EXPECT_FALSE(closing->activeSelf());
        ButtonAt(*game, "NextIsland")->Click();
        EXPECT_TRUE(closing->activeSelf());
        EXPECT_EQ(UserData::Level, 3) << "the move waits for the screen";
        EXPECT_EQ(closing->transform().Find("Box/Time/Value")->gameObject().GetComponent<Text>()->text(),
                  "1 min");
        game->Step();  // the save is taken with the screen on show
    }
    auto game = open();
    ASSERT_TRUE(game->LoadBuildIndex(0));
    game->Step(2);
    ASSERT_EQ(game->engine().activeSceneBuildIndex(), 2) << "the restart is on the finished third island";
    GameObject* closing = game->Find("Closing");
    EXPECT_FALSE(closing->activeSelf());
    ASSERT_TRUE(game->Find("NextIsland")->activeSelf()) << "the replay finished the island again";
    EXPECT_EQ(UserData::Honey, cost);
    int ended = 0;
    Subscription s = IslandSwitcher::LevelEnded.Subscribe([&] { ++ended; });
    ButtonAt(*game, "NextIsland")->Click();
    ButtonAt(*game, "NextIsland")->Click();
    EXPECT_TRUE(closing->activeSelf());
    EXPECT_EQ(ended, 0);
    auto value = [&](const char* line) {
        return game->Find("Closing")
            ->transform()
            .Find(std::string("Box/") + line + "/Value")
            ->gameObject()
            .GetComponent<Text>()
            ->text();
    };
    EXPECT_EQ(value("Islands"), "3");
    EXPECT_EQ(value("Honey"), "40") << "kept from the first run";
    EXPECT_EQ(value("Time"), "1 min");
    game->Get<Button>("GoOn")->Click();
    EXPECT_EQ(ended, 1);
    game->Step(2);
    EXPECT_EQ(game->engine().activeSceneBuildIndex(), 0);
    EXPECT_EQ(UserData::Level, 4);
    EXPECT_EQ(game->store().GetInt(kHoneyEarnedKey), 40) << "the totals outlive the island's wipe";
    EXPECT_GE(game->store().GetFloat(kPlayTimeKey), 90.0f);
    EXPECT_EQ(game->Find("Closing"), nullptr) << "the first island again has no closing screen";
}

TEST(IslandSwitcher, TheRoundLabelNamesTheIslandAndFromLevelFourItsRound) {
    const struct {
        int32_t level;
        const char* text;
    } cases[] = {{1, "Clover Isle"},
                 {3, "Clover Isle"},
                 {4, "Clover Isle \u00B7 round 2"},
                 {12, "Clover Isle \u00B7 round 10"},
                 {INT32_MAX, "Clover Isle \u00B7 round 2147483645"},
                 {0, "Clover Isle"},
                 {-3, "Clover Isle"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(IslandSwitcher::RoundText("Clover Isle", c.level), c.text);
    }
    TestGame game;
    game.store().SetInt(kLevelKey, 4);
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step();
    EXPECT_EQ(game.Find("Goal")->transform().Find("Round")->gameObject().GetComponent<Text>()->text(),
              "Clover Isle \u00B7 round 2");
}

TEST(IslandSwitcher, PlayTimeReadsInMinutesThenHours) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 min"},         {59.9, "0 min"},
                 {60, "1 min"},        {3599, "59 min"},
                 {3600, "1 h 00 min"}, {3600 * 25 + 540, "25 h 09 min"},
                 {-5, "0 min"},        {std::numeric_limits<double>::quiet_NaN(), "0 min"}};
    for (const auto& c : cases) EXPECT_EQ(IslandSwitcher::PlayTimeText(c.seconds), c.text) << c.seconds;
}

// The button asks at least for the next island's first farming connection at the factor the
// player will have there: the factor reached, at most the next island's cap. A player with a dear
// factor must not arrive unable to buy a first bee, nor be asked for more than that bee costs.
TEST(IslandSwitcher, TheButtonAsksForTheNextIslandsFirstConnectionAtTheFactorItWillStartWith) {
    const struct {
        float koeff;
        int32_t cost;
    } cases[] = {{1.0f, 100}, {3.0f, 150}, {4.0f, 200}, {1000.0f, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.koeff);
        TestGame game;
        game.store().SetFloat(kConnectionKoeffKey, c.koeff);
        ASSERT_TRUE(game.LoadJson(R"({"objects": [
            {"name": "NextIsland", "active": false, "components": [{"type": "Button"}],
             "children": [{"name": "Cost", "components": [{"type": "Text"}]}]},
            {"name": "Switcher", "components": [{"type": "IslandSwitcher", "_nextIslandButton": "/NextIsland:Button",
              "_nextIslandCost": 100, "_nextIslandFirstConnection": 50.0, "_nextIslandKoeffCap": 4.0,
              "_nextIslandCostText": "/NextIsland/Cost:Text"}]}]})"));
        game.Step();
        IslandSwitcher* switcher = game.Get<IslandSwitcher>("Switcher");
        EXPECT_EQ(switcher->NextIslandCost(), c.cost);
        game.Find("NextIsland")->SetActive(true);
        UserData::Honey = c.cost - 1;
        game.Step();
        EXPECT_EQ(CostLine(game)->text(), "needs " + std::to_string(c.cost) + " honey");
        game.Get<Button>("NextIsland")->Click();
        EXPECT_EQ(UserData::Level, 1);
        UserData::Honey += 1;
        game.Get<Button>("NextIsland")->Click();
        EXPECT_EQ(UserData::Level, 2);
    }
}

TEST(ReloadButton, AsksForASecondTapThenRestartsTheIslandKeepingWhatThePlayerHas) {
    TestGame game;
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step();
    KeyValueStore& store = game.store();
    game.Get<Beehive>("Beehive_1")->UpgradeBeehive(false);
    store.SetInt(kSavedKey, 1);
    store.SetInt(kSessionsKey, 3);
    store.SetFloat(kConnectionKoeffKey, 1.1f);
    ASSERT_EQ(store.GetString("0"), "upgraded Beehive_1");
    Button* reload = ButtonAt(game, "Reload");
    GameObject* hint = game.Find("ReloadHint");
    ASSERT_TRUE(reload && hint);
    EXPECT_FALSE(hint->activeSelf());

    reload->Click();
    EXPECT_TRUE(hint->activeSelf()) << "the first tap asks";
    game.StepSeconds(3.1);
    EXPECT_FALSE(hint->activeSelf()) << "and stops asking";
    EXPECT_EQ(store.GetString("0"), "upgraded Beehive_1") << "nothing was wiped";

    // Frames 70 ms apart, taps through the touch path: the second tap's lift reaches the frame
    // 3.01 s after the first's, before any update has closed the question. It asks again.
    game.time().UseFixedStep(0.07f);
    Input& input = game.engine().Service<Input>();
    const Vec2 button = Vec2(reload->transform().position());
    input.TouchDown(0, button);
    game.Step();
    input.TouchUp(0, button);
    game.Step();
    ASSERT_TRUE(hint->activeSelf());
    game.Step(41);
    input.TouchDown(0, button);
    game.Step();
    input.TouchUp(0, button);
    game.Step();
    EXPECT_TRUE(store.HasKey("0")) << "a tap after the question lapsed restarted the island";
    EXPECT_TRUE(hint->activeSelf()) << "it asks again";
    game.time().UseFixedStep(1.0f / 60.0f);
    game.StepSeconds(3.1);

    reload->Click();
    reload->Click();
    const int32_t honey = UserData::Honey;
    game.Step();
    EXPECT_FALSE(store.HasKey("0"));
    EXPECT_FALSE(store.HasKey(kSavedKey)) << "the tutorial starts again";
    EXPECT_EQ(store.GetInt(kLevelKey), 1) << "a later start still opens this island";
    EXPECT_EQ(store.GetInt(kHoneyKey), honey);
    EXPECT_EQ(store.GetInt(kKeysKey), 2);
    EXPECT_EQ(store.GetInt(kSessionsKey), 4)
        << "kept through the wipe, and the restarted island is a level start";
    EXPECT_FLOAT_EQ(store.GetFloat(kConnectionKoeffKey), 1.1f);
    game.Step();
    EXPECT_EQ(game.Get<Beehive>("Beehive_1")->GetCurrentLevel(), 1) << "the island starts again";
    EXPECT_EQ(UserData::Keys, 2);
    EXPECT_EQ(game.Find("Keys")->transform().Find("Count")->gameObject().GetComponent<Text>()->text(), "2");
}

}  // namespace
}  // namespace hive
