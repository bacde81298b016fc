// The whole loop as a player plays it: keys buy a zone, a finger drags a connection from a hive to
// it, the hive's bee flies there and back until the zone's last piece is home, honey rises by the
// pieces delivered, and the zone turns into a level-1 hive of its colour that reveals the hives
// behind it.
#include <gtest/gtest.h>

#include "bees/resource_item.h"
#include "flowers/farm_island.h"

namespace hive {
namespace {

class FarmingLoopTest : public FarmIslandTest {
  protected:
    FarmingLoopTest() : FarmIslandTest(FarmOptions{false, 6, 4}) {}
};

TEST_F(FarmingLoopTest, FromATouchToHoneyAndAClearedZone) {
    int32_t flowerHoney = 0;
    Subscription earned = ResourceItem::ResourceEarned.Subscribe([&](ResourceType type, int32_t value) {
        if (type == ResourceType::Flowers) flowerHoney += value;
    });
    Counter<FlowerBox*> destroyed(FlowerBox::ZoneDestroyed);
    Counter<> arrived(BeeMovement::BeeArrivedAtFlower);
    game.Step();

    UserData::Keys = 3;
    game.Find("FlowerZone_1")->transform().Find("Cover/Buy")->gameObject().GetComponent<Button>()->Click();
    ASSERT_TRUE(Zone("FlowerZone_1")->IsBought());
    game.StepSeconds(0.6);

    // H to the zone is 10 long, in a zone of ratio 1: 10 honey.
    ScriptedDrag()
        .Press(At("H"))
        .MoveTo(At("H"))
        .MoveTo(At("FlowerZone_1"))
        .MoveTo(At("FlowerZone_1"))
        .Release()
        .Run(game.engine());
    ASSERT_EQ(UserData::Honey, 165);
    ASSERT_EQ(Hive("H")->bees().size(), 1u);
    Bee* bee = Hive("H")->bees()[0].get();

    // Six pieces, one per trip of about 2.4 s.
    for (int i = 0; i < 60 * 30 && destroyed.count == 0; ++i) game.Step();
    ASSERT_EQ(destroyed.count, 1);
    EXPECT_EQ(arrived.count, 6);
    EXPECT_EQ(game.store().GetInt("FlowerZone_1"), 0);
    // The last piece is still on its way home.
    EXPECT_EQ(bee->carriedCount(), 1u);
    EXPECT_EQ(flowerHoney, 35);
    for (int i = 0; i < 60 * 3 && bee->carriedCount() > 0; ++i) game.Step();
    EXPECT_EQ(flowerHoney, 42);
    EXPECT_EQ(UserData::Honey, 165 + 42);

    // A purple level-1 hive where the zone was, and the Grove's hives open.
    EXPECT_EQ(Zone("FlowerZone_1"), nullptr);
    Beehive* hive = Hive("FlowerZone_1");
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->GetCurrentLevel(), 1);
    ASSERT_NE(hive->model(), nullptr);
    EXPECT_EQ(hive->model()->name(), "PurpleHive1");
    EXPECT_EQ(V("FlowerZone_1")->GetVertexType(), VertexType::Beehive);
    EXPECT_TRUE(game.Find("Grove")->activeInHierarchy());
    EXPECT_TRUE(V("G1")->IsSelectable());
    EXPECT_TRUE(V("G2")->IsSelectable());
    EXPECT_TRUE(Zone("FlowerZone_2")->IsOpened());
    // The line to the zone is redrawn plain, and the bee goes on farming its default path: honey
    // pieces from the new hive.
    game.StepSeconds(3);
    ASSERT_EQ(spawner->Lines().size(), 1u);
    EXPECT_FLOAT_EQ(spawner->Lines()[0]->width(), 0.3f);
    EXPECT_GT(UserData::Honey, 165 + 42);
    EXPECT_EQ(flowerHoney, 42);
}

// Zones take their first frame before any other component, whatever the order of creation: a
// component of the ordinary order that was created first already sees them restored.
class ZoneOrderProbe : public Component {
    HIVE_COMPONENT(ZoneOrderProbe)
  public:
    void Start() override {
        Scene* scene = Engine::Current().activeScene();
        FlowerBox* zone = scene ? scene->Find("FlowerZone_1")->GetComponent<FlowerBox>() : nullptr;
        sawRestoredCount = zone ? zone->FlowerPiecesNumber() : -1;
        sawOpenZone = zone && zone->IsOpened();
    }
    static inline int32_t sawRestoredCount = -1;
    static inline bool sawOpenZone = false;
};
HIVE_REGISTER_COMPONENT(ZoneOrderProbe);

TEST(FlowerZoneOrder, ZonesTakeTheirFirstFrameBeforeEveryOtherComponent) {
    FarmIsland island;
    island.game.store().SetInt("FlowerZone_1", 5);
    nlohmann::json doc = nlohmann::json::parse(FarmIslandJson());
    const nlohmann::json probe =
        nlohmann::json::parse(R"({ "name": "Probe", "components": [ { "type": "ZoneOrderProbe" } ] })");
    doc["objects"].insert(doc["objects"].begin(), probe);
    ASSERT_TRUE(island.game.LoadJson(doc.dump()));
    island.game.Step();
    EXPECT_EQ(ZoneOrderProbe::sawRestoredCount, 5);
    EXPECT_TRUE(ZoneOrderProbe::sawOpenZone);
}

}  // namespace
}  // namespace hive
