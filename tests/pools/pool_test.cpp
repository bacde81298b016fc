#include "pools/pool.h"

#include <gtest/gtest.h>

#include "platform/resources.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "support/test_game.h"

namespace hive {
namespace {

EngineOptions BeesData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

const char* kScene = R"({ "objects": [
  { "name": "Pools", "components": [ { "type": "PoolStorage",
      "_honeyPieceTemplate": "HoneyPiece", "_honeyPiecesStartCount": 2, "_honeyPiecesSpawnParent": "/Pieces",
      "_flowerPieceTemplate": "FlowerPiece", "_flowerPiecesStartCount": 0,
      "_dustDropEffectTemplate": "Marker", "_dustDropEffectStartCount": 1,
      "_dustDropEffectSpawnParent": "/Effects" } ] },
  { "name": "Pieces", "position": [10, 0, 0] },
  { "name": "Effects" },
  { "name": "Bee" }
] })";

class PoolTest : public ::testing::Test {
  protected:
    TestGame game{BeesData()};
    void SetUp() override { ASSERT_TRUE(game.LoadJson(kScene)); }
    Transform* Pieces() { return &game.Find("Pieces")->transform(); }
    const GameObject* Template(const char* name) {
        return game.engine().resources().Load<Prefab>(name)->root();
    }
};

TEST_F(PoolTest, StorageBuildsItsPoolsWhenCreated) {
    ASSERT_EQ(PoolStorage::Instance, game.Get<PoolStorage>("Pools"));
    // The start copies exist before the first frame, idle, under their spawn parents.
    EXPECT_EQ(Pieces()->childCount(), 2u);
    for (Transform* t : Pieces()->children()) EXPECT_FALSE(t->gameObject().activeSelf());
    ASSERT_EQ(game.Find("Effects")->transform().childCount(), 1u);
    // The template's local placement is kept relative to the spawn parent.
    EXPECT_EQ(game.Find("Effects")->transform().GetChild(0)->localPosition(), Vec3(0, 2, 0));

    // Kinds the island leaves without a template hand out nothing.
    EXPECT_EQ(PoolStorage::Instance->GetBee(), nullptr);
    PooledObject* piece = PoolStorage::Instance->GetHoneyPiece();
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->gameObject().activeInHierarchy());
    EXPECT_EQ(&piece->gameObject(), &Pieces()->GetChild(0)->gameObject());

    game.engine().UnloadScene();
    EXPECT_EQ(PoolStorage::Instance, nullptr);
}

TEST_F(PoolTest, StartCountZeroMakesTheFirstCopyOnRequest) {
    Pool pool(Template("FlowerPiece"), 0, Pieces());
    EXPECT_EQ(pool.idleCount(), 0u);
    EXPECT_EQ(Pieces()->childCount(), 2u);  // only the storage's own copies

    PooledObject* first = pool.GetObject();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->gameObject().activeSelf());
    EXPECT_EQ(Pieces()->childCount(), 3u);
    first->Release();
    EXPECT_EQ(pool.idleCount(), 1u);
    EXPECT_EQ(pool.GetObject(), first);
}

TEST_F(PoolTest, ReusesTheCopyReturnedFirst) {
    Pool pool(Template("HoneyPiece"), 2, Pieces());
    PooledObject* a = pool.GetObject();
    PooledObject* b = pool.GetObject();
    ASSERT_NE(a, b);
    b->Release();
    a->Release();
    EXPECT_EQ(pool.GetObject(), b);
    EXPECT_EQ(pool.GetObject(), a);
}

TEST_F(PoolTest, GrowsByOnePerRequestThatFindsItEmpty) {
    Pool pool(Template("HoneyPiece"), 1, Pieces());
    std::vector<PooledObject*> out;
    for (int i = 0; i < 3; ++i) out.push_back(pool.GetObject());
    EXPECT_NE(out[0], out[1]);
    EXPECT_NE(out[1], out[2]);
    EXPECT_NE(out[0], out[2]);
    EXPECT_EQ(pool.idleCount(), 0u);
    for (PooledObject* p : out) p->Release();
    EXPECT_EQ(pool.idleCount(), 3u);
    EXPECT_EQ(Pieces()->childCount(), 2u + 3u);
}

TEST_F(PoolTest, ReleasedCopyIsInactiveAndStaysWhereItsUserLeftIt) {
    Pool pool(Template("HoneyPiece"), 1, Pieces());
    PooledObject* p = pool.GetObject();
    Transform* bee = &game.Find("Bee")->transform();
    p->transform().SetParent(bee);
    p->transform().SetPosition(Vec3(1, 2, 3));
    p->Release();
    EXPECT_FALSE(p->gameObject().activeSelf());
    EXPECT_EQ(p->transform().parent(), bee);
    EXPECT_EQ(p->transform().position(), Vec3(1, 2, 3));
}

TEST_F(PoolTest, SecondReleaseOfAnIdleCopyIsIgnored) {
    Pool pool(Template("HoneyPiece"), 0, Pieces());
    PooledObject* p = pool.GetObject();
    p->Release();
    p->Release();
    EXPECT_EQ(pool.idleCount(), 1u);
    // Two users must never receive the same copy.
    PooledObject* first = pool.GetObject();
    PooledObject* second = pool.GetObject();
    EXPECT_EQ(first, p);
    EXPECT_NE(second, p);
}

}  // namespace
}  // namespace hive
