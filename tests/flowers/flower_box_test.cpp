#include "flowers/flower_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bees/resource_item.h"
#include "flowers/farm_island.h"
#include "platform/input/tap_selectable.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources.h"
#include "pools/pooled_object.h"
#include "progress/store_keys.h"

namespace hive {
namespace {

class FlowerBoxTest : public FarmIslandTest {
  protected:
    explicit FlowerBoxTest(FarmOptions options = {}) : FarmIslandTest(options) {}
    Text* TextOf(const std::string& zone, const std::string& part) {
        return game.Find(zone)->transform().Find(part)->gameObject().GetComponent<Text>();
    }
    Slider* SliderOf(const std::string& zone) {
        return game.Find(zone)->transform().Find("Slider")->gameObject().GetComponent<Slider>();
    }
    // Presses the button itself, with no finger or camera involved. A refused sale shows only in
    // IsBought and the keys.
    void ClickBuy(const std::string& zone) {
        game.Find(zone)->transform().Find("Cover/Buy")->gameObject().GetComponent<Button>()->Click();
    }
    // The collider on the zone's own object, not the one on Storage/Area that marks where flowers
    // grow.
    BoxCollider* ColliderOf(const std::string& zone) { return game.Get<BoxCollider>(zone); }
};

TEST_F(FlowerBoxTest, FirstFrameShowsEachZoneBuyableOrLocked) {
    game.Step();
    FlowerBox* open = Zone("FlowerZone_1");
    FlowerBox* locked = Zone("FlowerZone_2");
    // No neighbours: buyable at once, with its price on the cover.
    EXPECT_TRUE(open->IsOpened());
    EXPECT_TRUE(Shown("FlowerZone_1", "Cover/Cost"));
    EXPECT_EQ(TextOf("FlowerZone_1", "Cover/Cost")->text(), "3");
    EXPECT_FALSE(Shown("FlowerZone_1", "Cover/Lock"));
    // A neighbour that is still a flower zone locks it.
    EXPECT_FALSE(locked->IsOpened());
    EXPECT_FALSE(Shown("FlowerZone_2", "Cover/Cost"));
    EXPECT_TRUE(Shown("FlowerZone_2", "Cover/Lock"));
    // Buyable or locked, an unbought zone keeps its collider off and its props and line hidden;
    // the difference shows on the cover.
    for (const char* zone : {"FlowerZone_1", "FlowerZone_2"}) {
        EXPECT_FALSE(Zone(zone)->IsBought());
        EXPECT_FALSE(ColliderOf(zone)->enabled());
        EXPECT_TRUE(Shown(zone, "Cover"));
        EXPECT_FALSE(Shown(zone, "Props"));
        EXPECT_FALSE(Shown(zone, "Line"));
    }
    // The maximum is the scene's count and the value is what is left; the two part when a smaller
    // stored count is restored.
    EXPECT_EQ(SliderOf("FlowerZone_1")->maxValue(), 20.0f);
    EXPECT_EQ(SliderOf("FlowerZone_1")->value(), 20.0f);
    EXPECT_EQ(TextOf("FlowerZone_1", "Counter")->text(), "20");
    // The hives behind each zone are hidden and cannot be reached.
    EXPECT_FALSE(game.Find("Grove")->activeSelf());
    EXPECT_FALSE(V("G1")->IsSelectable());
    EXPECT_FALSE(V("R1")->IsSelectable());
    EXPECT_EQ(V("FlowerZone_1")->Zone(), game.Get<hive::Zone>("Grove"));
    // A closed zone cannot end a connection.
    EXPECT_FALSE(graph->IsCorrectConnection(VertexPair(V("H"), V("FlowerZone_1"))));
    EXPECT_EQ(open->PetalMaterial(), game.engine().resources().Load<MaterialAsset>("Petal_Purple"));
}

TEST_F(FlowerBoxTest, TheBuyTipPulsesWhileTheKeysReachThePriceAndExactKeysBuy) {
    Counter<FlowerBox*> bought(FlowerBox::ZoneBought);
    UserData::Keys = 2;
    game.Step(2);
    EXPECT_FALSE(Shown("FlowerZone_1", "Cover/Tip"));
    ClickBuy("FlowerZone_1");
    EXPECT_FALSE(Zone("FlowerZone_1")->IsBought());

    UserData::Keys = 3;
    game.Step();
    EXPECT_TRUE(Shown("FlowerZone_1", "Cover/Tip"));
    Transform& tip = game.Find("FlowerZone_1")->transform().Find("Cover/Tip")->gameObject().transform();
    game.StepSeconds(0.25);
    EXPECT_GT(tip.localScale().x, 1.05f);
    UserData::Keys = 2;
    game.Step();
    EXPECT_FALSE(Shown("FlowerZone_1", "Cover/Tip"));
    // Hiding the tip also puts its scale back to exactly 1, so a pulse cut short does not leave it
    // enlarged.
    EXPECT_EQ(tip.localScale(), Vec3(1.0f));
    // The locked zone does not pulse or sell whatever the keys.
    UserData::Keys = 99;
    game.Step();
    EXPECT_FALSE(Shown("FlowerZone_2", "Cover/Tip"));
    // 99 keys far exceed its price of 5, so the lock alone refuses the sale.
    ClickBuy("FlowerZone_2");
    EXPECT_FALSE(Zone("FlowerZone_2")->IsBought());

    UserData::Keys = 3;
    // No step comes between setting the keys and the press, so the sale goes by the keys held at
    // that moment, and 3 - 3 leaves 0. The checks down to the graph's hold before another frame
    // runs.
    ClickBuy("FlowerZone_1");
    EXPECT_EQ(UserData::Keys, 0);
    EXPECT_EQ(bought.count, 1);
    FlowerBox* zone = Zone("FlowerZone_1");
    EXPECT_TRUE(zone->IsBought());
    EXPECT_TRUE(ColliderOf("FlowerZone_1")->enabled());
    EXPECT_TRUE(Shown("FlowerZone_1", "Props"));
    EXPECT_TRUE(Shown("FlowerZone_1", "Line"));
    EXPECT_EQ(zone->Storage()->Flowers().size(), 10u);
    EXPECT_FLOAT_EQ(zone->Storage()->PickRatio(), 0.5f);
    EXPECT_TRUE(graph->IsCorrectConnection(VertexPair(V("H"), V("FlowerZone_1"))));
    game.StepSeconds(0.6);
    EXPECT_FALSE(Shown("FlowerZone_1", "Cover"));
    // A second press sells nothing.
    UserData::Keys = 3;
    ClickBuy("FlowerZone_1");
    EXPECT_EQ(UserData::Keys, 3);
    EXPECT_EQ(bought.count, 1);
}

// One saved state: stored puts a count of 5 in the store, needLoad sets the key that makes the
// zone pass over it, and expected is the count it then holds.
struct RestoreCase {
    bool stored;
    bool needLoad;
    int32_t expected;
};

// Built on FarmIsland rather than FarmIslandTest, whose SetUp would load the island before the
// test could fill the store.
class FlowerBoxRestoreTest : public ::testing::TestWithParam<RestoreCase>, public FarmIsland {};

TEST_P(FlowerBoxRestoreTest, TheStoredCountReplacesTheSceneCountUnlessTheIslandChanged) {
    if (GetParam().stored) game.store().SetInt("FlowerZone_1", 5);
    if (GetParam().needLoad) game.store().SetInt(kNeedLoadKey, 1);
    Load();
    game.Step();
    FlowerBox* zone = Zone("FlowerZone_1");
    EXPECT_EQ(zone->FlowerPiecesNumber(), GetParam().expected);
    Slider* slider =
        game.Find("FlowerZone_1")->transform().Find("Slider")->gameObject().GetComponent<Slider>();
    // With 5 restored the slider stands at 5 of 20, a quarter left, rather than at a full bar of
    // 5.
    EXPECT_EQ(slider->maxValue(), 20.0f);
    EXPECT_EQ(slider->value(), static_cast<float>(GetParam().expected));
    // Bought, it shows every flower and lets them go at the rate of the pieces left.
    zone->OnLoadedBoughtZone("FlowerZone_1");
    EXPECT_EQ(zone->Storage()->Flowers().size(), 10u);
    // 10 flowers for 5 pieces give 2, so each pick releases a flower; for 20 pieces they give 0.5,
    // which releases one on every second pick.
    EXPECT_FLOAT_EQ(zone->Storage()->PickRatio(), 10.0f / static_cast<float>(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Counts, FlowerBoxRestoreTest,
                         ::testing::Values(RestoreCase{true, false, 5}, RestoreCase{true, true, 20},
                                           RestoreCase{false, false, 20}));

class BoughtZoneTest : public FlowerBoxTest {
  protected:
    // Bought in the scene with a single piece left, so the first PickResource clears the zone.
    BoughtZoneTest() : FlowerBoxTest(FarmOptions{true, 1, 10}) {}
};

TEST_F(BoughtZoneTest, ABeeOfCapacityThreeTakesTheLastPieceAndTheZoneBecomesAHive) {
    Counter<FlowerBox*> destroyed(FlowerBox::ZoneDestroyed);
    Counter<FlowerBox*> bought(FlowerBox::ZoneBought);
    std::vector<std::string> order;
    Subscription a = FlowerBox::ZoneDestroyed.Subscribe([&](FlowerBox*) { order.push_back("destroyed"); });
    Subscription b = FlowerBox::CheckNeighbours.Subscribe([&](FlowerBox*) { order.push_back("neighbours"); });
    game.Step();
    FlowerBox* zone = Zone("FlowerZone_1");
    // Bought in the scene: open on its first frame, without a purchase.
    ASSERT_TRUE(zone->IsBought());
    EXPECT_EQ(bought.count, 0);
    FlowersStorage* storage = zone->Storage();
    ASSERT_EQ(storage->Flowers().size(), 10u);
    std::vector<Flower*> flowers;
    for (const auto& f : storage->Flowers()) flowers.push_back(f.get());

    Flower* chosen = zone->GetRandomFlower(At("H"));
    for (int i = 0; i < 3; ++i) {
        PooledObject* pooled = zone->PickResource();
        ASSERT_NE(pooled, nullptr);
        ResourceItem* piece = pooled->GetComponent<ResourceItem>();
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetResourceType(), ResourceType::Flowers);
        EXPECT_EQ(piece->transform()
                      .Find("Holder/Petal")
                      ->gameObject()
                      .GetComponent<MeshRenderer>()
                      ->sharedMaterial(),
                  zone->PetalMaterial());
        zone->PickFlowerPetal(chosen);
    }
    EXPECT_EQ(destroyed.count, 1);
    EXPECT_EQ((std::vector<std::string>{"destroyed", "neighbours"}), order);
    EXPECT_EQ(zone->FlowerPiecesNumber(), -2);
    EXPECT_EQ(game.store().GetInt("FlowerZone_1"), -2);
    EXPECT_EQ(TextOf("FlowerZone_1", "Counter")->text(), "-2");
    EXPECT_TRUE(zone->IsMined());
    // Its flowers went back at the clearing, the picks after it reached a cleared storage.
    for (Flower* f : flowers) EXPECT_TRUE(f == chosen || f->GetComponent<PooledObject>()->idle());

    game.Step();
    EXPECT_EQ(Zone("FlowerZone_1"), nullptr);
    Beehive* hive = Hive("FlowerZone_1");
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->GetCurrentLevel(), 1);
    EXPECT_EQ(hive->GetVertex(), V("FlowerZone_1"));
    EXPECT_NE(hive->model(), nullptr);
    EXPECT_EQ(V("FlowerZone_1")->GetVertexType(), VertexType::Beehive);
    EXPECT_TRUE(V("FlowerZone_1")->IsSelectable());
    BoxCollider* collider = ColliderOf("FlowerZone_1");
    EXPECT_EQ(collider->center(), Vec3(0, 0.7f, 0));
    EXPECT_EQ(collider->size(), Vec3(1.5f));
    EXPECT_EQ(game.Find("FlowerZone_1")->transform().Find("Props"), nullptr);
    EXPECT_FALSE(Shown("FlowerZone_1", "Line"));
    // The hives behind it rise into view and may be connected.
    EXPECT_TRUE(game.Find("Grove")->activeSelf());
    EXPECT_TRUE(V("G1")->IsSelectable());
    EXPECT_TRUE(V("G2")->IsSelectable());
    // Its neighbour was its only lock: buyable now.
    FlowerBox* next = Zone("FlowerZone_2");
    EXPECT_TRUE(next->IsOpened());
    EXPECT_TRUE(Shown("FlowerZone_2", "Cover/Cost"));
    EXPECT_FALSE(Shown("FlowerZone_2", "Cover/Lock"));

    // A tap on the new hive asks for its upgrade.
    Counter<Beehive*> pressed(Beehive::BeehivePressed);
    game.Get<TapSelectable>("FlowerZone_1")->Select();
    EXPECT_EQ(pressed.count, 1);
}

TEST_F(BoughtZoneTest, AClearedZoneRedrawsItsFlowerLinesInTheDefaultStyle) {
    game.Step();
    Connect("H", "FlowerZone_1");
    ASSERT_NE(spawner->LastFlowerConnections(V("FlowerZone_1")), nullptr);
    game.StepSeconds(0.7);
    // Takes the only piece. The spawner drops its flower connections within this call; the plain
    // line is checked 0.7 s later.
    Zone("FlowerZone_1")->PickResource();
    EXPECT_EQ(spawner->LastFlowerConnections(V("FlowerZone_1")), nullptr);
    game.StepSeconds(0.7);
    std::vector<LineRenderer*> lines = spawner->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0]->width(), 0.3f);
    EXPECT_EQ(lines[0]->GetPosition(0), At("FlowerZone_1"));
}

TEST_F(FlowerBoxTest, ReplayedEntriesBuyWithoutPayingAndClearWithTheirEvents) {
    Counter<FlowerBox*> bought(FlowerBox::ZoneBought);
    Counter<FlowerBox*> destroyed(FlowerBox::ZoneDestroyed);
    Counter<FlowerBox*> neighbours(FlowerBox::CheckNeighbours);
    game.Step();
    FlowerBox* zone = Zone("FlowerZone_1");
    // Near misses: a longer name, then one in another case. The match is exact, so a zone ignores
    // entries meant for others.
    zone->OnLoadedBoughtZone("FlowerZone_2x");
    zone->OnLoadedBoughtZone("flowerzone_1");
    EXPECT_FALSE(zone->IsBought());
    zone->OnLoadedBoughtZone("FlowerZone_1");
    EXPECT_TRUE(zone->IsBought());
    EXPECT_FALSE(zone->isLoadedBought);
    EXPECT_EQ(UserData::Keys, 0);
    EXPECT_EQ(bought.count, 0);
    EXPECT_EQ(zone->Storage()->Flowers().size(), 10u);
    // Bought twice (a log that names it twice) still shows one field.
    zone->OnLoadedBoughtZone("FlowerZone_1");
    EXPECT_EQ(zone->Storage()->Flowers().size(), 10u);

    zone->OnLoadedDestroyedZone("FlowerZone_2");
    EXPECT_FALSE(zone->IsMined());
    zone->OnLoadedDestroyedZone("FlowerZone_1");
    // The second call raises no further events, and the single Beehive counted below shows that
    // the zone is not converted twice either.
    zone->OnLoadedDestroyedZone("FlowerZone_1");
    EXPECT_TRUE(zone->IsMined());
    EXPECT_EQ(destroyed.count, 1);
    EXPECT_EQ(neighbours.count, 1);
    EXPECT_TRUE(zone->Storage()->IsCleared());
    game.Step();
    EXPECT_EQ(game.Find("FlowerZone_1")->GetComponents<Beehive>().size(), 1u);
    EXPECT_TRUE(Zone("FlowerZone_2")->IsOpened());
}

// A count stored at 0 or below: the log's clearing normally follows; without one the zone clears
// with the first piece a bee takes.
TEST(FlowerBoxEmptyCountTest, AZoneRestoredEmptyStaysDefinedAndClearsOnItsNextPiece) {
    for (int32_t stored : {0, -3}) {
        // A new island for each count, since a pass ends with the zone turned into a hive.
        FarmIsland island;
        island.game.store().SetInt("FlowerZone_1", stored);
        island.Load();
        island.game.Step();
        FlowerBox* zone = island.Zone("FlowerZone_1");
        zone->OnLoadedBoughtZone("FlowerZone_1");
        FlowersStorage* storage = zone->Storage();
        EXPECT_EQ(storage->Flowers().size(), 10u);
        // 10 flowers over 0 pieces give infinity in floating point, and over -3 about -3.33;
        // neither stops the zone from offering a flower.
        EXPECT_TRUE(stored == 0 ? std::isinf(storage->PickRatio()) : storage->PickRatio() < 0) << stored;
        EXPECT_NE(zone->GetRandomFlower(Vec3(0)), nullptr);
        zone->PickResource();
        // The count goes from 0 to -1 or from -3 to -4 without landing on zero, so clearing cannot
        // depend on reaching exactly 0.
        EXPECT_TRUE(zone->IsMined()) << stored;
        EXPECT_EQ(zone->FlowerPiecesNumber(), stored - 1);
        zone->PickFlowerPetal(storage->Flowers()[0].get());  // reaches a cleared storage
        island.game.Step();
        EXPECT_NE(island.Hive("FlowerZone_1"), nullptr);
    }
}

}  // namespace
}  // namespace hive
