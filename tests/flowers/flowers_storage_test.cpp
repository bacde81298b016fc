#include "flowers/flowers_storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/log.h"
#include "platform/render/mesh_renderer.h"
#include "platform/resources.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "support/test_game.h"

namespace hive {
namespace {

EngineOptions FarmData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/farm";
    return o;
}

// One zone's storage at (5, 1, 3) with its area box 12 units below, and a second storage with
// an area of its own; a third has no area below it at all.
std::string Scene(const char* flowerTemplate = "Flower") {
    return std::string(R"({ "objects": [
  { "name": "Pools", "components": [ { "type": "PoolStorage",
      "_flowersTemplate": ")") +
           flowerTemplate + R"(", "_flowersStartCount": 12, "_flowersSpawnParent": "/FlowerPool" } ] },
  { "name": "FlowerPool" },
  { "name": "Meadow", "position": [5, 1, 3], "components": [
      { "type": "Vertex", "_vertexType": "FlowerZone" },
      { "type": "FlowersStorage", "_flowersArea": "Area:BoxCollider" } ],
    "children": [ { "name": "Area", "position": [0, -12, 0],
                    "components": [ { "type": "BoxCollider", "_size": [6, 1, 8] } ] } ] },
  { "name": "Orchard", "position": [40, 0, 0], "components": [
      { "type": "FlowersStorage", "_flowersArea": "Area:BoxCollider" } ],
    "children": [ { "name": "Area", "position": [0, -12, 0],
                    "components": [ { "type": "BoxCollider", "_size": [6, 1, 6] } ] } ] },
  { "name": "Rock", "position": [-40, 2, 0], "components": [
      { "type": "Vertex", "_vertexType": "FlowerZone" },
      { "type": "FlowersStorage", "_flowersArea": "/Orchard/Area:BoxCollider" } ] }
] })";
}

class FlowersStorageTest : public ::testing::Test {
  protected:
    TestGame game{FarmData()};
    std::vector<Flower*> picked;
    std::vector<Flower*> dropped;
    Subscription pickedSub, droppedSub;

    void SetUp() override {
        ASSERT_TRUE(game.LoadJson(Scene()));
        pickedSub =
            Flower::FlowerPicked.Subscribe([this](const MaterialAsset*, Flower* f) { picked.push_back(f); });
        droppedSub = Flower::FlowerDroped.Subscribe([this](Flower* f) { dropped.push_back(f); });
    }
    FlowersStorage* Meadow() { return game.Get<FlowersStorage>("Meadow"); }
    FlowersStorage* Orchard() { return game.Get<FlowersStorage>("Orchard"); }
    static bool Idle(Flower* f) { return f->GetComponent<PooledObject>()->idle(); }
    static int ShownPetals(const Flower* f) {
        int n = 0;
        for (const auto& p : f->Petals()) n += p->activeSelf() ? 1 : 0;
        return n;
    }
    // Flower i of the storage's standing list.
    static Flower* At(FlowersStorage* s, size_t i) { return s->Flowers()[i].get(); }
};

TEST_F(FlowersStorageTest, SetupScattersColouredFlowersOverTheArea) {
    FlowersStorage* s = Meadow();
    EXPECT_FLOAT_EQ(s->SpawnRadius(), std::sqrt(25.25f));  // half the diagonal of 6 x 1 x 8, height counted
    s->SetupStorage(10, 20, ZoneColor::Yellow);
    EXPECT_FLOAT_EQ(s->PickRatio(), 0.5f);
    ASSERT_EQ(s->Flowers().size(), 10u);
    const MaterialAsset* yellow = game.engine().resources().Load<MaterialAsset>("Petal_Yellow");
    for (const Ref<Flower>& ref : s->Flowers()) {
        Flower* f = ref.get();
        EXPECT_TRUE(f->gameObject().activeInHierarchy());
        EXPECT_EQ(f->CurrentPetalMaterial(), yellow);
        for (const Ref<GameObject>& petal : f->Petals())
            EXPECT_EQ(petal->GetComponent<MeshRenderer>()->sharedMaterial(), yellow);
        EXPECT_EQ(f->Storage(), s);
        const Vec3 p = f->transform().position();
        EXPECT_FLOAT_EQ(p.y, 1.2f);
        // Accepted only above the area box: within 3 of x and 4 of z, and within the radius.
        EXPECT_LE(std::abs(p.x - 5), 3.0f);
        EXPECT_LE(std::abs(p.z - 3), 4.0f);
        EXPECT_LE(glm::length(Vec2(p.x - 5, p.z - 3)), s->SpawnRadius() + 1e-4f);
    }
    // A second set-up of an open storage adds nothing.
    s->SetupStorage(10, 20, ZoneColor::Blue);
    EXPECT_EQ(s->Flowers().size(), 10u);
}

TEST_F(FlowersStorageTest, AZoneWithoutAnAreaBelowItStopsSearchingAndSaysSoOnce) {
    FlowersStorage* rock = game.Get<FlowersStorage>("Rock");
    Log::StartCapture();
    rock->SetupStorage(3, 6, ZoneColor::Green);
    auto lines = Log::StopCapture();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    EXPECT_NE(lines[0].text.find("Rock"), std::string::npos);
    ASSERT_EQ(rock->Flowers().size(), 3u);
    for (const Ref<Flower>& f : rock->Flowers()) EXPECT_EQ(f->transform().position(), Vec3(-40, 2.2f, 0));
}

// Which picks release a flower, for a zone of 10 flowers and its count of pieces.
struct RatioCase {
    int32_t pieces;
    std::vector<int> releasingPicks;  // 1-based, within the first 6 picks
};

class PickRatioTest : public FlowersStorageTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(PickRatioTest, ReleasesOnThePicksThatRaiseTheTruncatedProduct) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(10, GetParam().pieces, ZoneColor::Purple);
    std::vector<int> releasing;
    for (int k = 1; k <= 6; ++k) {
        Flower* f = At(s, 0);
        const size_t before = s->ReleasedFlowers().size();
        s->PickFlowerPetal(f);
        if (s->ReleasedFlowers().size() > before) {
            releasing.push_back(k);
            EXPECT_TRUE(f->IsReleased());
            EXPECT_EQ(s->ReleasedFlowers().back(), f);
        }
    }
    EXPECT_EQ(releasing, GetParam().releasingPicks);
    EXPECT_EQ(s->PickCount(), 6);
    EXPECT_EQ(picked.size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Ratios, PickRatioTest,
                         ::testing::Values(RatioCase{20, {2, 4, 6}},          // 0.5
                                           RatioCase{5, {1, 2, 3, 4, 5, 6}},  // 2
                                           RatioCase{30, {3, 6}},             // 1/3
                                           // A zone restored with no pieces left: an infinite
                                           // ratio releases once, a negative or undefined one never.
                                           RatioCase{0, {1}}, RatioCase{-4, {}}));

TEST_F(FlowersStorageTest, NoFlowersAndNoPiecesGivesAnUndefinedRatioThatNeverReleases) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(0, 0, ZoneColor::Purple);
    EXPECT_TRUE(std::isnan(s->PickRatio()));
    EXPECT_EQ(s->ChooseClosestFlower(Vec3(0)), nullptr);
    s->PickFlowerPetal(nullptr);
    EXPECT_EQ(s->PickCount(), 1);
    EXPECT_EQ(s->lastNumber, 0);
}

TEST_F(FlowersStorageTest, RatioTwoReleasesEveryPickAndClearingSendsTheRestBack) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(10, 5, ZoneColor::Orange);
    std::vector<Flower*> all;
    for (const auto& f : s->Flowers()) all.push_back(f.get());
    for (int k = 0; k < 5; ++k) s->PickFlowerPetal(At(s, 0));
    EXPECT_EQ(s->Flowers().size(), 5u);
    EXPECT_EQ(s->ReleasedFlowers().size(), 5u);

    s->ReleaseAllFlowers();
    for (int i = 5; i < 10; ++i) {
        EXPECT_TRUE(Idle(all[i])) << i;
        EXPECT_EQ(ShownPetals(all[i]), 5);
        EXPECT_EQ(all[i]->Storage(), nullptr);
    }
    // The released ones are still shaking or sinking, and go back by themselves.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(Idle(all[i])) << i;
    EXPECT_EQ(s->Flowers().size(), 5u);  // the lists keep what they had

    // Picks that reach the cleared storage change nothing.
    s->PickFlowerPetal(all[0]);
    s->PickFlowerPetal(all[7]);
    EXPECT_EQ(picked.size(), 5u);
    EXPECT_EQ(s->PickCount(), 5);
    EXPECT_EQ(s->ChooseClosestFlower(Vec3(0)), nullptr);

    game.StepSeconds(1.6);
    EXPECT_EQ(dropped.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(Idle(all[i])) << i;
        EXPECT_EQ(ShownPetals(all[i]), 5) << i;
    }
}

TEST_F(FlowersStorageTest, AHiddenZoneHidesItsStandingFlowersAndOnlyThose) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(4, 4, ZoneColor::Yellow);  // every pick is a flower's last
    Flower* sinking = At(s, 0);
    s->PickFlowerPetal(sinking);
    std::vector<Flower*> standing;
    for (const auto& f : s->Flowers()) standing.push_back(f.get());
    ASSERT_EQ(standing.size(), 3u);

    s->gameObject().SetActive(false);
    for (Flower* f : standing) EXPECT_FALSE(f->gameObject().activeSelf());
    EXPECT_TRUE(sinking->gameObject().activeSelf());  // finishes its sinking where it is
    s->gameObject().SetActive(true);
    for (Flower* f : standing) EXPECT_TRUE(f->gameObject().activeSelf());

    // Once cleared the storage holds none: pooled flowers stay idle whatever the zone does.
    s->ReleaseAllFlowers();
    s->gameObject().SetActive(false);
    s->gameObject().SetActive(true);
    for (Flower* f : standing) {
        EXPECT_TRUE(Idle(f));
        EXPECT_FALSE(f->gameObject().activeSelf());
    }

    // A zone bought while hidden shows its field only with itself.
    FlowersStorage* orchard = Orchard();
    orchard->gameObject().SetActive(false);
    orchard->SetupStorage(2, 4, ZoneColor::Blue);
    ASSERT_EQ(orchard->Flowers().size(), 2u);
    for (const auto& f : orchard->Flowers()) EXPECT_FALSE(f->gameObject().activeSelf());
    orchard->gameObject().SetActive(true);
    for (const auto& f : orchard->Flowers()) EXPECT_TRUE(f->gameObject().activeSelf());
}

TEST_F(FlowersStorageTest, ChoosesTheNearestFreeFlowerTheEarlierOnATie) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(4, 40, ZoneColor::Blue);
    // Two free flowers 2 away from the bee, one nearer but chosen, one far.
    At(s, 0)->transform().SetPosition(Vec3(10, 1, 0));
    At(s, 1)->transform().SetPosition(Vec3(2, 1, 0));
    At(s, 2)->transform().SetPosition(Vec3(-2, 1, 0));
    At(s, 3)->transform().SetPosition(Vec3(1, 1, 0));
    At(s, 3)->isChoosen = true;
    const Vec3 bee(0, 1, 0);
    EXPECT_EQ(s->ChooseClosestFlower(bee), At(s, 1));
    EXPECT_TRUE(At(s, 1)->isChoosen);
    EXPECT_EQ(s->ChooseClosestFlower(bee), At(s, 2));
    EXPECT_EQ(s->ChooseClosestFlower(bee), At(s, 0));

    // Every flower chosen: one of them at random, chosen again.
    Flower* any = s->ChooseClosestFlower(bee);
    ASSERT_NE(any, nullptr);
    EXPECT_TRUE(any->isChoosen);
    // A pick frees the flower for the next bee.
    s->PickFlowerPetal(At(s, 1));
    EXPECT_FALSE(At(s, 1)->isChoosen);
    EXPECT_EQ(s->ChooseClosestFlower(bee), At(s, 1));
}

TEST_F(FlowersStorageTest, ALastPickOnAReleasedFlowerSinksItOnceAndReturnsItOnce) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(3, 3, ZoneColor::Yellow);  // ratio 1: every pick is a last pick
    Flower* f = At(s, 0);
    const Quat rest = f->transform().rotation();
    EXPECT_EQ(f->PickPetal(false), 5);  // the number of petal objects, not of those shown
    game.StepSeconds(0.6);              // the shake ends exactly where it began
    EXPECT_NEAR(glm::dot(f->transform().rotation(), rest), 1.0f, 1e-5f);

    s->PickFlowerPetal(f);
    s->PickFlowerPetal(f);  // again, while it shakes
    EXPECT_EQ(s->ReleasedFlowers().size(), 2u);
    EXPECT_EQ(s->ReleasedFlowers()[0], s->ReleasedFlowers()[1]);
    EXPECT_EQ(s->Flowers().size(), 2u);

    game.StepSeconds(0.3);
    const Vec3 before = f->transform().localPosition();
    game.StepSeconds(0.3);  // the shake has ended: sinking
    EXPECT_LT(f->transform().localPosition().y, before.y);
    EXPECT_EQ(dropped.size(), 1u);
    // Picks while it sinks still hide petals and count, but do not shake it again.
    s->PickFlowerPetal(f);
    EXPECT_EQ(picked.size(), 4u);
    game.StepSeconds(1.2);
    EXPECT_EQ(dropped.size(), 1u);
    EXPECT_TRUE(Idle(f));
    EXPECT_EQ(ShownPetals(f), 5);

    // Clearing the zone now does not send it back a second time.
    s->ReleaseAllFlowers();
    EXPECT_TRUE(Idle(f));
}

TEST_F(FlowersStorageTest, AFlowerReusedByAnotherZoneIsLeftAloneByTheFirst) {
    FlowersStorage* meadow = Meadow();
    meadow->SetupStorage(1, 1, ZoneColor::Yellow);
    Flower* f = At(meadow, 0);
    // A bee of the meadow chose it; another bee's last pick sends it back to the pool.
    f->isChoosen = true;
    Flower* held = f;
    meadow->PickFlowerPetal(f);
    game.StepSeconds(1.6);
    ASSERT_TRUE(Idle(f));

    // Handed out again (the pool's oldest idle copies come first, so empty it) to the orchard.
    Orchard()->SetupStorage(12, 12, ZoneColor::Blue);
    ASSERT_EQ(f->Storage(), Orchard());
    const int shown = ShownPetals(f);
    meadow->PickFlowerPetal(held);  // the first bee arrives late
    EXPECT_EQ(ShownPetals(f), shown);
    EXPECT_FALSE(f->IsReleased());
    EXPECT_EQ(meadow->ReleasedFlowers().size(), 1u);
    EXPECT_EQ(meadow->PickCount(), 2);
    meadow->ReleaseAllFlowers();
    EXPECT_FALSE(Idle(f));
}

TEST_F(FlowersStorageTest, ClearingWhileAFlowerSinksLetsItFinish) {
    FlowersStorage* s = Meadow();
    s->SetupStorage(2, 2, ZoneColor::Green);
    Flower* sinking = At(s, 0);
    Flower* standing = At(s, 1);
    s->PickFlowerPetal(sinking);
    game.StepSeconds(0.7);
    s->ReleaseAllFlowers();
    EXPECT_TRUE(Idle(standing));
    EXPECT_FALSE(Idle(sinking));
    game.StepSeconds(1.0);
    EXPECT_TRUE(Idle(sinking));
    EXPECT_EQ(ShownPetals(sinking), 5);
    EXPECT_EQ(dropped.size(), 1u);
}

TEST(FlowerTest, AFlowerWithOnePetalIgnoresPicks) {
    TestGame game{FarmData()};
    ASSERT_TRUE(game.LoadJson(Scene("BareFlower")));
    FlowersStorage* s = game.Get<FlowersStorage>("Meadow");
    s->SetupStorage(1, 1, ZoneColor::Yellow);
    Flower* f = s->Flowers()[0].get();
    int picks = 0;
    Subscription sub = Flower::FlowerPicked.Subscribe([&](const MaterialAsset*, Flower*) { ++picks; });
    f->isChoosen = true;
    EXPECT_EQ(f->PickPetal(true), 1);
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(f->isChoosen);
    EXPECT_FALSE(f->IsReleased());
    // Colours outside the game's five leave the petals as they are.
    const MaterialAsset* before = f->CurrentPetalMaterial();
    f->SetColor(static_cast<ZoneColor>(9));
    EXPECT_EQ(f->CurrentPetalMaterial(), before);
}

}  // namespace
}  // namespace hive
