#include "bees/bee_movement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bees/resource_item.h"
#include "flowers/farm_island.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"

namespace hive {
namespace {

// Horizontal distance: flights keep their height.
float Flat(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}

class BeeFlightTest : public FarmIslandTest {
  protected:
    explicit BeeFlightTest(FarmOptions options = {}) : FarmIslandTest(options) {}
    void SetUp() override {
        FarmIslandTest::SetUp();
        game.Step();  // the zones' first frame
    }
    Bee* BeeOf(const std::string& hive, size_t i = 0) {
        const auto& bees = Hive(hive)->bees();
        if (i >= bees.size()) {
            ADD_FAILURE() << hive << " has " << bees.size() << " bees";
            return nullptr;
        }
        return bees[i].get();
    }
    static BeeMovement* Flight(Bee* bee) { return bee->GetComponent<BeeMovement>(); }
    static std::vector<std::string> Names(const std::vector<Ref<Vertex>>& path) {
        std::vector<std::string> out;
        for (const auto& v : path) out.push_back(v ? v->name() : "?");
        return out;
    }
    // Steps until the trip flown is the one named, at most `seconds`; the time it took.
    double StepUntilTrip(BeeMovement* m, const std::vector<std::string>& trip, double seconds = 5) {
        const double start = game.time().time();
        while (Names(m->TripPath()) != trip && game.time().time() - start < seconds) game.Step();
        EXPECT_EQ(Names(m->TripPath()), trip);
        return game.time().time() - start;
    }
};

TEST_F(BeeFlightTest, ATwoNodePathIsOneLegOutAndOneBackEachWithItsPause) {
    Counter<> arrived(BeeMovement::BeeArrivedAtFlower);
    std::vector<ResourceType> earned;
    Subscription sub =
        ResourceItem::ResourceEarned.Subscribe([&](ResourceType t, int32_t) { earned.push_back(t); });
    // No flower zone in reach: each hive's bee shuttles honey pieces from the other hive.
    Connect("H", "N");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    const float height = bee->transform().position().y;
    game.Step();  // its first frame: the path has arrived, the first trip starts
    ASSERT_TRUE(m->IsFarming());
    EXPECT_EQ(Names(m->TripPath()), (std::vector<std::string>{"H", "N"}));
    EXPECT_FLOAT_EQ(m->TripLegSeconds(), 1.0f);
    ASSERT_EQ(m->TripTargets().size(), 1u);
    const Vec3 target = m->TripTargets()[0];
    EXPECT_LE(std::abs(target.x - At("N").x), 0.5f);
    EXPECT_LE(std::abs(target.z - At("N").z), 0.5f);
    EXPECT_FLOAT_EQ(target.y, height);

    // One leg of 1 s, then a pause of 0.1 to 0.3 s, then the load and the trip home.
    const double out = StepUntilTrip(m, {"N", "H"});
    EXPECT_GE(out, 1.1 - 1e-3);
    EXPECT_LE(out, 1.3 + 2.0 / 60);
    EXPECT_EQ(bee->carriedCount(), 1u);
    EXPECT_LT(Flat(bee->transform().position(), target), 1e-3f);
    EXPECT_FLOAT_EQ(bee->transform().position().y, height);
    EXPECT_TRUE(earned.empty());

    const int32_t honey = UserData::Honey;
    const double back = StepUntilTrip(m, {"H", "N"});
    EXPECT_GE(back, 1.1 - 1e-3);
    EXPECT_LE(back, 1.3 + 2.0 / 60);
    EXPECT_EQ(bee->carriedCount(), 0u);
    EXPECT_GE(UserData::Honey - honey, 5);
    ASSERT_FALSE(earned.empty());
    for (ResourceType t : earned) EXPECT_EQ(t, ResourceType::Honey);
    EXPECT_EQ(arrived.count, 0);
}

TEST_F(BeeFlightTest, APathHandedAgainChangesNothingAndAnEqualCopyWaitsForTheNextDeparture) {
    Connect("H", "N");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    game.Step(10);
    const Path mine = m->GetCurrentPath();
    ASSERT_TRUE(mine);
    const std::vector<Vec3> targets = m->TripTargets();
    bee->StartFarmOnPath(mine);
    EXPECT_EQ(m->GetCurrentPath(), mine);
    const Path copy = MakePath(*mine);
    bee->StartFarmOnPath(copy);
    EXPECT_EQ(m->GetCurrentPath(), copy);
    // The trip under way goes on as it was.
    EXPECT_EQ(m->TripTargets(), targets);
    const Vec3 before = bee->transform().position();
    game.Step();
    EXPECT_GT(Flat(bee->transform().position(), before), 0.0f);
    EXPECT_EQ(m->TripTargets(), targets);
}

TEST_F(BeeFlightTest, AWanderingBeeHopsFreelyNearHomeAndBackOverItAtTheLimit) {
    PooledObject* pooled = PoolStorage::Instance->GetBee();
    Bee* bee = pooled->GetComponent<Bee>();
    bee->SetHomeBeehive(Hive("H"));
    bee->SetLevel(1);
    BeeMovement* m = Flight(bee);
    const Vec3 home = At("H");
    // At the limit (3 in the template) or beyond: straight back over the hive, at its own height.
    bee->transform().SetPosition(home + Vec3(3, 2, 0));
    // A hop plays from the frame it is made in and the next one from the frame after it ends:
    // with 60 frames a second, hop k ends in frame 18 k.
    game.Step();
    EXPECT_FALSE(m->IsFarming());
    game.Step(17);
    EXPECT_LT(Flat(bee->transform().position(), home), 1e-4f);
    EXPECT_FLOAT_EQ(bee->transform().position().y, 2.0f);
    // Near home (measured in space, so the height counts): hops of at most 1 along x and z, every
    // 0.3 s; a hop that ends at the limit or beyond is followed by one straight home.
    int homeward = 0;
    for (int hop = 0; hop < 40; ++hop) {
        const Vec3 from = bee->transform().position();
        game.Step(18);
        const Vec3 to = bee->transform().position();
        if (glm::distance(from, home) < 3.0f) {
            EXPECT_LE(std::abs(to.x - from.x), 1.0f + 1e-4f);
            EXPECT_LE(std::abs(to.z - from.z), 1.0f + 1e-4f);
        } else {
            EXPECT_LT(Flat(to, home), 1e-4f);
            ++homeward;
        }
        EXPECT_FLOAT_EQ(to.y, 2.0f);
    }
    EXPECT_GT(homeward, 0);
    // A path ends the wandering when the hop under way is over.
    const Path path = MakePath({Ref<Vertex>(V("H")), Ref<Vertex>(V("N"))});
    bee->StartFarmOnPath(path);
    EXPECT_TRUE(m->IsFarming());
    game.StepSeconds(0.35);
    EXPECT_EQ(Names(m->TripPath()), (std::vector<std::string>{"H", "N"}));
}

class FarmingFlightTest : public BeeFlightTest {
  protected:
    FarmingFlightTest() : BeeFlightTest(FarmOptions{true, 20, 10}) {}
};

TEST_F(FarmingFlightTest, ABeeOfCapacityThreeLoadsThreePiecesFromOneFlower) {
    Counter<> arrived(BeeMovement::BeeArrivedAtFlower);
    Hive("H")->UpgradeBeehive(true);
    Hive("H")->UpgradeBeehive(true);
    Connect("H", "FlowerZone_1");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    ASSERT_EQ(bee->GetBeeCapacity(), 3);
    game.Step();
    Flower* flower = m->TripFlower();
    ASSERT_NE(flower, nullptr);
    EXPECT_TRUE(flower->isChoosen);
    // The leg ends at the flower, at the bee's height.
    const Vec3 aim = flower->transform().position();
    EXPECT_LT(Flat(m->TripTargets().back(), aim), 1e-4f);

    std::vector<Flower*> picked;
    Subscription sub =
        Flower::FlowerPicked.Subscribe([&](const MaterialAsset*, Flower* f) { picked.push_back(f); });
    StepUntilTrip(m, {"FlowerZone_1", "H"});
    EXPECT_EQ(bee->carriedCount(), 3u);
    EXPECT_EQ(picked, (std::vector<Flower*>{flower, flower, flower}));
    EXPECT_EQ(arrived.count, 1);
    EXPECT_EQ(Zone("FlowerZone_1")->FlowerPiecesNumber(), 17);

    const int32_t honey = UserData::Honey;
    StepUntilTrip(m, {"H", "FlowerZone_1"});
    EXPECT_EQ(UserData::Honey - honey, 21);
}

TEST_F(FarmingFlightTest, TheTripUnderWayKeepsItsLegTimeAfterAnUpgrade) {
    Connect("H", "FlowerZone_1");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    game.Step();
    EXPECT_FLOAT_EQ(m->TripLegSeconds(), 1.0f);
    game.StepSeconds(0.5);
    Hive("H")->UpgradeBeehive(true);
    EXPECT_FLOAT_EQ(m->GetSpeedBetweenBeehives(), 0.8f);
    EXPECT_FLOAT_EQ(m->TripLegSeconds(), 1.0f);
    const double left = StepUntilTrip(m, {"FlowerZone_1", "H"});
    EXPECT_GE(left, 0.6 - 1e-3);  // the old leg's 0.5 s left plus its pause
    EXPECT_FLOAT_EQ(m->TripLegSeconds(), 0.8f);
}

TEST_F(FarmingFlightTest, ANewPathIsTakenUpAtTheNextDepartureFromHome) {
    Connect("H", "N");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    game.Step(20);
    ASSERT_EQ(Names(m->TripPath()), (std::vector<std::string>{"H", "N"}));
    // A zone comes within reach: the hive hands every bee the path to it at once.
    Connect("H", "FlowerZone_1");
    EXPECT_EQ(Names(*m->GetCurrentPath()), (std::vector<std::string>{"H", "FlowerZone_1"}));
    EXPECT_EQ(Names(m->TripPath()), (std::vector<std::string>{"H", "N"}));
    StepUntilTrip(m, {"N", "H"});
    EXPECT_EQ(bee->carriedCount(), 1u);  // the honey piece it went for
    StepUntilTrip(m, {"H", "FlowerZone_1"});
    EXPECT_EQ(bee->carriedCount(), 0u);
}

class BareZoneFlightTest : public BeeFlightTest {
  protected:
    BareZoneFlightTest() : BeeFlightTest(FarmOptions{true, 20, 0}) {}
};

TEST_F(BareZoneFlightTest, ALegIntoAZoneWithNoStandingFlowerEndsAtTheZonesNode) {
    Connect("H", "FlowerZone_1");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    game.Step();
    EXPECT_EQ(m->TripFlower(), nullptr);
    ASSERT_EQ(m->TripTargets().size(), 1u);
    EXPECT_LT(Flat(m->TripTargets()[0], At("FlowerZone_1")), 1e-5f);
    // It still loads there: the pieces are the zone's, not the flowers'.
    StepUntilTrip(m, {"FlowerZone_1", "H"});
    EXPECT_EQ(bee->carriedCount(), 1u);
    EXPECT_EQ(Zone("FlowerZone_1")->FlowerPiecesNumber(), 19);
}

TEST_F(FarmingFlightTest, AMovementDestroyedOnItsOwnFliesTheRestOfItsTripWithoutTurning) {
    // Two legs: out to N, then on to the zone.
    Connect("H", "N");
    Connect("N", "FlowerZone_1");
    Bee* bee = BeeOf("H");
    BeeMovement* m = Flight(bee);
    StepUntilTrip(m, {"H", "N", "FlowerZone_1"});
    const std::vector<Vec3> targets = m->TripTargets();
    ASSERT_EQ(targets.size(), 2u);
    game.StepSeconds(0.5);  // past the first leg's turn
    Destroy(m);
    game.Step();
    const Quat facing = bee->transform().rotation();
    // The second leg would turn it a good way round.
    const Vec3 second = glm::normalize(Vec3(targets[1].x - targets[0].x, 0, targets[1].z - targets[0].z));
    ASSERT_LT(glm::dot(bee->transform().forward(), second), 0.99f);
    game.StepSeconds(2);
    EXPECT_EQ(bee->transform().rotation(), facing);
    EXPECT_LT(Flat(bee->transform().position(), targets[1]), 1e-4f);
    // Nothing flies it on from there.
    const Vec3 end = bee->transform().position();
    game.StepSeconds(1);
    EXPECT_EQ(bee->transform().position(), end);
}

TEST_F(FarmingFlightTest, BeesDestroyedInFlightOrWithTheirSceneAreLeftAlone) {
    Connect("H", "N");
    Connect("H", "FlowerZone_1");
    game.Step(30);
    // One bee goes in the middle of its trip; its hive keeps planning for the others.
    Bee* first = BeeOf("H");
    ASSERT_NE(first, nullptr);
    Destroy(&first->gameObject());
    game.Step(2);
    Connect("N", "FlowerZone_1");
    game.StepSeconds(2);
    // The scene goes with every bee in flight; the next one runs clean.
    TweenService& tweens = game.engine().Service<TweenService>();
    ASSERT_GT(tweens.sequenceCount(), 0);
    game.engine().UnloadScene();
    game.Step(5);
    EXPECT_EQ(tweens.tweenCount(), 0);
    EXPECT_EQ(tweens.sequenceCount(), 0);
    ASSERT_TRUE(game.LoadJson(FarmIslandJson()));
    game.Step(5);
}

}  // namespace
}  // namespace hive
