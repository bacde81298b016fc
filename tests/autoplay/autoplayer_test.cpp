// The autoplayer plays each island to its end in the engine with nothing but touches: drags
// between nodes, taps on covers, hives and popup buttons, strokes that pan the camera. It proves
// every island can be finished as laid out (every zone reachable by a drag that can be built,
// keys enough, "FlowerZone_14" last) and that a seed gives the same game every time.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "autoplay/autoplayer.h"
#include "flowers/flower_box.h"
#include "map/island_graph.h"
#include "progress/user_data.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

// A first-time player's island: the balances and factor of a fresh store.
LevelReport PlayIsland(int buildIndex, uint64_t seed, double limitSeconds, const std::string& dataDir = "") {
    EngineOptions options;
    options.seed = seed;
    if (!dataDir.empty()) options.dataDir = dataDir;
    TestGame game(std::move(options));
    UserData::Level = buildIndex + 1;
    EXPECT_TRUE(game.LoadBuildIndex(buildIndex));
    Autoplayer::Options play;
    play.levels = 1;
    play.levelLimitSeconds = limitSeconds;
    Autoplayer player(game.engine(), play);
    while (!player.done()) {
        player.BeforeFrame();
        game.Step();
    }
    EXPECT_EQ(player.reports().size(), 1u);
    if (player.reports().empty()) return {};
    const LevelReport report = player.reports().back();
    // Every zone but the last was cleared before the last one could be bought.
    const IslandGraph* graph = game.Get<IslandGraph>("Graph");
    EXPECT_NE(graph, nullptr);
    for (const Ref<Vertex>& node : graph ? graph->Vertexes() : std::vector<Ref<Vertex>>{}) {
        if (const FlowerBox* box = node ? node->GetComponent<FlowerBox>() : nullptr) {
            EXPECT_TRUE(box->IsMined()) << report.island << ": " << box->name() << " still stands";
        }
    }
    return report;
}

TEST(Autoplayer, FinishesEachIslandFromAFreshStoreWithinItsTime) {
    // Game time, with room over what the player takes now (about 9, 14 and 22 minutes).
    const double bounds[] = {15 * 60.0, 25 * 60.0, 35 * 60.0};
    for (int index = 0; index < 3; ++index) {
        const LevelReport r = PlayIsland(index, 7, bounds[index]);
        EXPECT_FALSE(r.stuck) << "island " << index + 1 << " not finished in " << bounds[index] / 60
                              << " minutes";
        EXPECT_GT(r.finishedSeconds, 0) << "island " << index + 1;
        EXPECT_GT(r.zonesBought, 0);
        EXPECT_GT(r.upgrades, 0);
        std::printf(
            "%s finished at %.1f min, done at %.1f min: %d zones, %d connections, %d upgrades; honey %d, "
            "keys %d\n",
            r.island.c_str(), r.finishedSeconds / 60, r.seconds / 60, r.zonesBought, r.connections,
            r.upgrades, r.honey, r.keys);
    }
}

TEST(Autoplayer, ASeedPlaysTheSameGameEveryTime) {
    const LevelReport a = PlayIsland(0, 42, 15 * 60.0), b = PlayIsland(0, 42, 15 * 60.0);
    EXPECT_EQ(a.seconds, b.seconds);
    EXPECT_EQ(a.finishedSeconds, b.finishedSeconds);
    EXPECT_EQ(a.honey, b.honey);
    EXPECT_EQ(a.keys, b.keys);
    EXPECT_EQ(a.connections, b.connections);
    EXPECT_EQ(a.upgrades, b.upgrades);
    EXPECT_EQ(a.dearestPrice, b.dearestPrice);
}

// The player finds the nodes through the island's graph: a designer's names for them change
// nothing (counting "Beehive_1", "Beehive_2", ... found none and played nothing).
TEST(Autoplayer, PlaysAnIslandWhoseNodesHaveOtherNames) {
    TempDir dir;
    const std::string data = dir.Path("data");
    std::filesystem::copy(HIVE_DATA_DIR, data, std::filesystem::copy_options::recursive);
    const std::string scene = data + "/scenes/island1.json";
    std::stringstream text;
    text << std::ifstream(scene).rdbuf();
    // Every hive and every zone but the island's last, which the level flow knows by name.
    std::string renamed = std::regex_replace(text.str(), std::regex("Beehive_([0-9]+)"), "Hive$1");
    renamed = std::regex_replace(renamed, std::regex("FlowerZone_([0-9]|1[0-35-9])(?![0-9])"), "Meadow$1");
    ASSERT_EQ(renamed.find("Beehive_1"), std::string::npos);
    std::ofstream(scene) << renamed;
    const LevelReport r = PlayIsland(0, 7, 15 * 60.0, data);
    EXPECT_FALSE(r.stuck);
    EXPECT_GT(r.zonesBought, 10);
}

}  // namespace
}  // namespace hive
