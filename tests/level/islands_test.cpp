// The three committed islands, played headless the way the program opens them.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bees/beehive.h"
#include "map/island_graph.h"
#include "map/vertex.h"
#include "platform/camera/camera.h"
#include "support/test_game.h"

namespace hive {
namespace {

class IslandsTest : public ::testing::TestWithParam<int> {};

TEST_P(IslandsTest, LoadsAndRunsHeadless) {
    TestGame game;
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

INSTANTIATE_TEST_SUITE_P(BuildOrder, IslandsTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace hive
