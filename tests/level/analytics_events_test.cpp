#include "level/analytics_events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "flowers/flower_box.h"
#include "level/halvex_manager.h"
#include "level/island_switcher.h"
#include "platform/log.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

// An index past the end gives a null value, whose fields equal none of the expected ones, so a
// missing report shows up as a failed check and not as a read out of bounds.
nlohmann::json Line(TestGame& game, size_t i) {
    const auto& lines = game.engine().Service<HalvexManager>().lines();
    return i < lines.size() ? nlohmann::json::parse(lines[i]) : nlohmann::json();
}

TEST(AnalyticsEventsTest, AFirstStartCountsOneSessionAndReportsLevelOne) {
    TestGame game;
    Log::StartCapture();
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step(2);
    const int said = Log::CountContaining("Level start");
    Log::StopCapture();
    EXPECT_EQ(said, 1);
    EXPECT_EQ(UserData::Sessions, 1);
    EXPECT_EQ(game.store().GetInt(kSessionsKey), 1);
    ASSERT_EQ(game.engine().Service<HalvexManager>().lines().size(), 1u);
    EXPECT_EQ(Line(game, 0)["event"], "level_start");
    EXPECT_EQ(Line(game, 0)["level"], 1);
    EXPECT_EQ(Line(game, 0)["sessions"], 1);
}

TEST(AnalyticsEventsTest, MovingOnReportsTheEndWithTheOldLevelAndTheNextStartKeepsCounting) {
    TestGame game;
    game.store().SetInt(kLevelKey, 2);
    // Six earlier starts: the first load must make it 7 and the second 8.
    game.store().SetInt(kSessionsKey, 6);
    UserData::Level = 2;
    ASSERT_TRUE(game.LoadBuildIndex(1));
    game.Step(2);
    EXPECT_EQ(game.store().GetInt(kSessionsKey), 7);
    game.StepSeconds(3.0);
    IslandSwitcher::LevelEnded.Raise();  // inside the purchase, before the level is raised
    EXPECT_EQ(Line(game, 1)["event"], "level_end");
    EXPECT_EQ(Line(game, 1)["level"], 2);
    EXPECT_NEAR(Line(game, 1)["seconds"].get<double>(), 3.0, 0.2);

    // The next island's first frame: a start for level 3, after the island-change wipe.
    UserData::Level = 3;
    game.store().SetInt(kLevelKey, 3);
    game.store().SetInt(kNeedLoadKey, 1);
    ASSERT_TRUE(game.LoadBuildIndex(2));
    game.Step(2);
    EXPECT_EQ(Line(game, 2)["event"], "level_start");
    EXPECT_EQ(Line(game, 2)["level"], 3);
    EXPECT_EQ(game.store().GetInt(kSessionsKey), 8) << "the wipe keeps the count of starts";
    EXPECT_EQ(UserData::Sessions, 8);
}

// The island's last zone cleared in play is the level finished; a save that already says so
// (its replay clears the zone again) reports nothing more.
TEST(AnalyticsEventsTest, ClearingTheLastZoneInPlayReportsTheLevelClearedOnce) {
    for (bool alreadyFinished : {false, true}) {
        SCOPED_TRACE(alreadyFinished);
        TestGame game;
        if (alreadyFinished) game.store().SetString(kIsLevelFinishedKey, "True");
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        for (const char* name : {"FlowerZone_1", "FlowerZone_14"}) {
            FlowerBox* zone = game.Get<FlowerBox>(name);
            ASSERT_NE(zone, nullptr) << name;
            while (!zone->IsMined()) zone->PickResource();
            game.Step();
        }
        const auto& lines = game.engine().Service<HalvexManager>().lines();
        const auto cleared = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("\"level_cleared\"") != std::string::npos;
        });
        EXPECT_EQ(cleared, alreadyFinished ? 0 : 1);
    }
}

TEST(AnalyticsEventsTest, TheKitWritesBesideTheSaveAndStatsAddsUpEachLevel) {
    TempDir dir;
    {
        TestGame game;
        game.engine().Service<HalvexManager>().Open(dir.Path("save.db.levels.jsonl"));
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.StepSeconds(2.0);
        IslandSwitcher::LevelEnded.Raise();
        UserData::Level = 2;
        game.engine().Service<HalvexManager>().OnGameStarted(2);
        game.StepSeconds(1.0);
        IslandSwitcher::LevelCleared.Raise();  // finished, though not yet moved on
    }                                          // closed on level 2
    std::ofstream(dir.Path("save.db.levels.jsonl"), std::ios::app) << "not ours\n{\"event\": 3}\n";
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(PrintLevelStats(dir.Path("save.db.levels.jsonl"), out, error)) << error;
    const std::string table = out.str();
    EXPECT_NE(table.find("level  starts  finished  play time"), std::string::npos) << table;
    EXPECT_NE(table.find("1      1       yes       0h 00m 02s"), std::string::npos) << table;
    EXPECT_NE(table.find("2      1       yes       0h 00m 01s"), std::string::npos) << table;
    EXPECT_NE(table.find("2 lines not from the game skipped"), std::string::npos) << table;

    EXPECT_FALSE(PrintLevelStats(dir.Path("missing.jsonl"), out, error));
    EXPECT_NE(error.find("no level reports"), std::string::npos);
}

}  // namespace
}  // namespace hive
