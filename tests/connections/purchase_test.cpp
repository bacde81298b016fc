// A whole purchase as a player makes it: a finger from one hive to another, the price taken from
// the honey, a line grown for every segment and a bee at every hive end.
#include <gtest/gtest.h>

#include "bees/beehive.h"
#include "connections/connection_island.h"
#include "progress/store_keys.h"

namespace hive {
namespace {

class PurchaseTest : public ConnectionIsland {
  protected:
    PurchaseTest() : ConnectionIsland(IslandOptions{true, 50}) {}
    size_t Bees(const std::string& node) const { return game.Get<Beehive>(node)->bees().size(); }
};

TEST_F(PurchaseTest, FromTouchesToHoneySpentLinesGrownAndBeesSpawned) {
    ASSERT_EQ(Bees("A"), 0u);
    // A to B is split at K: 5 + 4 units in the Meadow (ratio 10), 90 honey of 175.
    Drag({At("A"), At("A"), At("B")});
    EXPECT_EQ(UserData::Honey, 85);
    EXPECT_EQ(graph->ConnectionWeight(V("A"), V("K")), 5.0f);
    EXPECT_EQ(graph->ConnectionWeight(V("K"), V("B")), 4.0f);
    EXPECT_EQ(game.store().GetFloat(kConnectionKoeffKey), 1.03f * 1.03f);

    // One bee per connection at each hive end: K ends both segments.
    EXPECT_EQ(Bees("A"), 1u);
    EXPECT_EQ(Bees("K"), 2u);
    EXPECT_EQ(Bees("B"), 1u);
    EXPECT_EQ(Bees("C"), 0u);

    game.StepSeconds(1.0);
    const std::vector<LineRenderer*> lines = spawner->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->positionCount(), 50);
    EXPECT_EQ(lines[0]->GetPosition(0), At("A"));
    EXPECT_EQ(lines[1]->positionCount(), 50);
    EXPECT_EQ(lines[1]->GetPosition(0), At("K"));
    EXPECT_FALSE(game.Find("Ghost")->activeSelf());
    EXPECT_FALSE(popup->GetPopupState());
}

}  // namespace
}  // namespace hive
