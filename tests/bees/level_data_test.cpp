/*
 * Loads bee and hive records from the test data folder and checks that levels count from 1 and
 * that a level outside a list reads the list's nearest end, here capacity 3 for level 4 and 1 for
 * level 0.
 */
#include <gtest/gtest.h>

#include "bees/bee_data.h"
#include "bees/beehive_data.h"
#include "platform/resources.h"
#include "support/test_game.h"

namespace hive {
namespace {

EngineOptions BeesData() {
    EngineOptions o;
    o.dataDir = HIVE_TEST_DIR "/data/bees";
    return o;
}

TEST(LevelData, ReadsEachLevelAndHoldsOutsideLevelsToTheListEnds) {
    TestGame game(BeesData());
    auto& res = game.engine().resources();
    const BeeData* bee = res.Load<BeeData>("TestBeeData");
    ASSERT_NE(bee, nullptr);
    // Models are compared by pointer, so this holds only while repeated loads of one name return
    // the same prefab.
    EXPECT_EQ(bee->GetModelOnLevel(2), res.Load<Prefab>("BeeModel2"));
    EXPECT_EQ(bee->GetCapacityOnLevel(3), 3);
    EXPECT_FLOAT_EQ(bee->GetSpeedOnLevel(1), 1.5f);
    // A designer's short list must not crash the island: the nearest entry stands in.
    EXPECT_EQ(bee->GetCapacityOnLevel(4), 3);
    EXPECT_EQ(bee->GetCapacityOnLevel(0), 1);

    const BeehiveData* hive = res.Load<BeehiveData>("BeehiveDataYellow");
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->GetCostOnLevel(1), 11);
    EXPECT_EQ(hive->GetCostOnLevel(2), 40);
    EXPECT_EQ(hive->GetModelOnLevel(3), res.Load<Prefab>("HiveModel3"));

    const BeehiveData* shortData = res.Load<BeehiveData>("ShortBeehiveData");
    ASSERT_NE(shortData, nullptr);
    EXPECT_EQ(shortData->GetCostOnLevel(1), 0);
    // Level 3 lands on the first model, the nearest one this short record has.
    EXPECT_EQ(shortData->GetModelOnLevel(3), res.Load<Prefab>("HiveModel1"));
}

}  // namespace
}  // namespace hive
