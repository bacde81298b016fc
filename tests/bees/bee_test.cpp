#include "bees/bee.h"

#include <gtest/gtest.h>

#include "bees/bee_movement.h"
#include "bees/resource_item.h"
#include "platform/resources.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "progress/user_data.h"
#include "support/test_game.h"

namespace hive {
namespace {

EngineOptions BeesData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

// No hive, zone or graph is here, so whatever the bee does comes from the calls a test makes. The
// pools exist once this is loaded, which is why SetUp loads it before asking PoolStorage::Instance
// for the bee.
const char* kScene = R"({ "objects": [
  { "name": "Pools", "components": [ { "type": "PoolStorage",
      "_beeTemplate": "TestBee", "_beeStartCount": 1,
      "_honeyPieceTemplate": "HoneyPiece", "_honeyPiecesStartCount": 3,
      "_flowerPieceTemplate": "FlowerPiece", "_flowerPiecesStartCount": 3 } ] }
] })";

class BeeTest : public ::testing::Test {
  protected:
    TestGame game{BeesData()};
    Bee* bee = nullptr;
    void SetUp() override {
        ASSERT_TRUE(game.LoadJson(kScene));
        bee = PoolStorage::Instance->GetBee()->GetComponent<Bee>();
        ASSERT_NE(bee, nullptr);
        // A place off the origin, so that the position sent with a delivery can be told from a
        // default one.
        bee->transform().SetPosition(Vec3(3, 1, 4));
        bee->SetLevel(1);
    }
    ResourceItem* Piece(ResourceType type) {
        PooledObject* p = type == ResourceType::Honey ? PoolStorage::Instance->GetHoneyPiece()
                                                      : PoolStorage::Instance->GetFlowerPiece();
        return p->GetComponent<ResourceItem>();
    }
};

TEST_F(BeeTest, DeliveriesPayEveryItemIntoHoney) {
    using T = ResourceType;
    struct Case {
        const char* name;
        std::vector<T> load;
        int32_t honeyGained;
    };
    // Honey pieces are worth 5 and flower pieces 7 in the test templates.
    const Case cases[] = {
        {"nothing carried", {}, 0},
        {"three honey pieces", {T::Honey, T::Honey, T::Honey}, 15},
        {"mixed load", {T::Flowers, T::Honey, T::Flowers}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lists are declared before the subscriptions whose handlers fill them, so they
        // outlive them at the end of each pass.
        std::vector<std::pair<T, int32_t>> earned;
        std::vector<std::pair<int32_t, Vec3>> delivered;
        ResourceItem* firstDelivered = nullptr;
        Subscription e = ResourceItem::ResourceEarned.Subscribe([&](T t, int32_t v) {
            earned.push_back({t, v});
        });
        Subscription d = Bee::ResourceDelivered.Subscribe([&](ResourceItem* first, int32_t n, Vec3 at) {
            firstDelivered = first;
            delivered.push_back({n, at});
        });
        std::vector<ResourceItem*> items;
        for (T t : c.load) {
            items.push_back(Piece(t));
            // A level 1 bee has a capacity of 1, yet it takes three pieces here: PickResource
            // leaves that limit to its caller.
            bee->PickResource(items.back());
        }
        const int32_t honeyBefore = UserData::Honey;
        bee->DeliverResource();

        EXPECT_EQ(UserData::Honey - honeyBefore, c.honeyGained);
        ASSERT_EQ(earned.size(), c.load.size());
        for (size_t i = 0; i < c.load.size(); ++i) {
            EXPECT_EQ(earned[i].first, c.load[i]);
            EXPECT_EQ(earned[i].second, c.load[i] == T::Honey ? 5 : 7);
        }
        EXPECT_EQ(bee->carriedCount(), 0u);
        // An empty load raises no delivery event, and the checks below read the first element of
        // both lists, so this case has to stop here.
        if (c.load.empty()) {
            EXPECT_TRUE(delivered.empty());
            continue;
        }
        // ResourceEarned comes once for each piece, ResourceDelivered once for the whole load: the
        // mixed load earns 7, 5 and 7 but is delivered as one event with a count of 3.
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].first, static_cast<int32_t>(c.load.size()));
        EXPECT_EQ(delivered[0].second, Vec3(3, 1, 4));
        EXPECT_EQ(firstDelivered, items.front());
        for (ResourceItem* item : items) EXPECT_TRUE(item->GetComponent<PooledObject>()->idle());
    }
}

TEST_F(BeeTest, PickedItemsStackAboveTheHandle) {
    Transform* handle = bee->transform().Find("Handle");
    ASSERT_NE(handle, nullptr);
    const Vec3 base = handle->position();
    for (int i = 0; i < 3; ++i) {
        ResourceItem* item = Piece(ResourceType::Honey);
        bee->PickResource(item);
        EXPECT_NEAR(item->transform().position().y, base.y + 0.2f * static_cast<float>(i), 1e-5f);
        EXPECT_EQ(item->transform().parent(), handle);
    }
    // The load travels with the bee.
    bee->transform().SetPosition(Vec3(0, 1, 0));
    EXPECT_NEAR(handle->GetChild(2)->position().y, handle->position().y + 0.4f, 1e-5f);
}

TEST_F(BeeTest, LevelSwapsTheModelAndSetsTheLegTime) {
    auto& res = game.engine().resources();
    auto* movement = bee->GetComponent<BeeMovement>();
    ASSERT_NE(bee->model(), nullptr);
    EXPECT_EQ(bee->GetBeeCapacity(), 1);
    // Despite the name this is the time of a leg, so it falls as the level rises, from 1.5 at
    // level 1 to 0.5 at level 3.
    EXPECT_FLOAT_EQ(movement->GetSpeedBetweenBeehives(), 1.5f);

    // A Ref turns false when its object is destroyed, which shows below that the replaced model is
    // gone after a frame.
    Ref<GameObject> first(bee->model());
    bee->SetLevel(1);  // the same level still makes a fresh model
    EXPECT_NE(bee->model(), first.get());
    bee->SetLevel(3);
    EXPECT_EQ(bee->GetBeeCapacity(), 3);
    EXPECT_FLOAT_EQ(movement->GetSpeedBetweenBeehives(), 0.5f);
    EXPECT_EQ(bee->model()->name(), res.Load<Prefab>("BeeModel3")->root()->name());
    game.Step();
    EXPECT_FALSE(first);
    EXPECT_EQ(bee->transform().childCount(), 2u);  // the handle and one model
}

TEST_F(BeeTest, FarmRequestsReachTheMovementByIdentity) {
    auto* movement = bee->GetComponent<BeeMovement>();
    int raised = 0;
    Subscription s = bee->PathFarmStarted.Subscribe([&](const Path&) { ++raised; });

    bee->StartFarmOnDefaultPath();  // no default path yet
    bee->SetDefaultPath(MakePath({}));
    bee->StartFarmOnDefaultPath();  // an empty one
    EXPECT_EQ(raised, 0);

    // Two null vertices are enough, since handing a path over does not look into it.
    Path path = MakePath(std::vector<Ref<Vertex>>(2));
    bee->StartFarmOnPath(path);
    EXPECT_EQ(movement->GetCurrentPath(), path);
    // The copy has equal contents but is another list object, so the last check tells whether the
    // movement took the default path itself.
    bee->SetDefaultPath(MakePath(*path));
    bee->StartFarmOnDefaultPath();
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(movement->GetCurrentPath(), bee->GetDefaultPath());
}

}  // namespace
}  // namespace hive
