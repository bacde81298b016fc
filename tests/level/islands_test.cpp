// The three committed islands, played headless the way the program opens them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "autoplay/scripted_drag.h"
#include "bees/beehive.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/camera/camera.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/test_game.h"

namespace hive {
namespace {

class IslandsTest : public ::testing::TestWithParam<int> {};

TEST_P(IslandsTest, LoadsAndRunsHeadless) {
    TestGame game;
    game.store().SetInt(kSavedKey, 1);  // the tutorial hides hives while it shows (tested on its own)
    ASSERT_TRUE(game.LoadBuildIndex(GetParam()));
    game.StepSeconds(2.0);

    IslandGraph* graph = game.Get<IslandGraph>("Graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_NE(game.Find("FlowerZone_14"), nullptr);

    // At least fourteen flower zones, numbered from 1, and starting hives a player can drag from.
    int zones = 0;
    while (game.Find("FlowerZone_" + std::to_string(zones + 1))) ++zones;
    EXPECT_GE(zones, 14);
    int selectableHives = 0;
    for (int i = 1; GameObject* g = game.Find("Beehive_" + std::to_string(i)); ++i) {
        ASSERT_NE(g->GetComponent<Beehive>(), nullptr) << g->name();
        if (g->GetComponent<Vertex>()->IsSelectable() && g->activeInHierarchy()) ++selectableHives;
    }
    EXPECT_GE(selectableHives, 3);
}

// A new player's first move: drag from a starting hive onto the zone bought in the scene. The
// connection is paid for, the hive's bee flies to the flowers and back, and honey rises above
// what was left after paying within a minute of play.
TEST_P(IslandsTest, AFirstConnectionToTheFlowersBringsHoneyWithinAMinute) {
    TestGame game;
    game.store().SetInt(kSavedKey, 1);  // past the tutorial, which starts with two hives
    ASSERT_TRUE(game.LoadBuildIndex(GetParam()));
    game.StepSeconds(1.5);  // the curtain and the covers settle

    GameObject* hive = game.Find("Beehive_1");
    GameObject* zone = game.Find("FlowerZone_1");
    ASSERT_NE(hive, nullptr);
    ASSERT_NE(zone, nullptr);
    const Vec3 from = hive->transform().position(), to = zone->transform().position();
    const int32_t before = UserData::Honey;
    ScriptedDrag()
        .Press(from)
        .MoveTo(from)
        .MoveTo((from + to) * 0.5f)
        .MoveTo(to)
        .Hold(2)
        .Release()
        .Run(game.engine());
    const int32_t paid = UserData::Honey;
    ASSERT_LT(paid, before) << "the connection was not bought";
    ASSERT_EQ(hive->GetComponent<Beehive>()->bees().size(), 1u);

    double waited = 0;
    while (UserData::Honey <= paid && waited < 60.0) {
        game.StepSeconds(0.5);
        waited += 0.5;
    }
    EXPECT_GT(UserData::Honey, paid) << "no honey after " << waited << " s";
    RecordProperty("secondsToFirstHoney", std::to_string(waited));
}

INSTANTIATE_TEST_SUITE_P(BuildOrder, IslandsTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace hive
