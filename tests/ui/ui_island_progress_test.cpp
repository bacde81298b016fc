// The goal in sight on the committed first island: the zones cleared out of all, the crown over
// "FlowerZone_14" until it goes, and the celebration of clearing it in play, never in a replay.
#include "ui/ui_island_progress.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "flowers/flower_box.h"
#include "platform/haptics/haptics_service.h"
#include "platform/ui/text.h"
#include "progress/store_keys.h"
#include "support/temp_dir.h"
#include "support/test_game.h"

namespace hive {
namespace {

void ClearZone(TestGame& game, const std::string& name) {
    FlowerBox* zone = game.Get<FlowerBox>(name);
    ASSERT_NE(zone, nullptr) << name;
    while (!zone->IsMined()) zone->PickResource();
    game.Step();
}

std::string ZonesText(TestGame& game) {
    return game.Find("Goal")->transform().Find("Zones")->gameObject().GetComponent<Text>()->text();
}

size_t HeavyKnocks(TestGame& game) {
    const auto& r = game.engine().Service<HapticsService>().recorded();
    return static_cast<size_t>(std::count(r.begin(), r.end(), HapticImpact::Heavy));
}

TEST(UIIslandProgress, CountsTheZonesClearedAndCelebratesTheFinaleOnlyInPlay) {
    TempDir dir;
    const std::string path = dir.Path("save.db");
    auto open = [&] {
        EngineOptions o;
        o.store = OpenSqliteStore(path);
        auto game = std::make_unique<TestGame>(std::move(o));
        EXPECT_TRUE(game->LoadBuildIndex(0));
        game->Step();
        return game;
    };
    {
        auto game = open();
        EXPECT_EQ(ZonesText(*game), "zones 0/14");
        GameObject* crown = game->Find("FinaleCrown");
        GameObject* banner = game->Find("FinaleBanner");
        ASSERT_TRUE(crown && banner);
        EXPECT_TRUE(crown->activeInHierarchy()) << "the finale is marked from the start";
        EXPECT_FALSE(banner->activeSelf());

        ClearZone(*game, "FlowerZone_1");
        EXPECT_EQ(ZonesText(*game), "zones 1/14");
        EXPECT_FALSE(banner->activeSelf()) << "another zone is no finale";
        const size_t knocks = HeavyKnocks(*game);
        ClearZone(*game, "FlowerZone_14");
        EXPECT_EQ(ZonesText(*game), "zones 2/14");
        EXPECT_FALSE(crown->activeSelf());
        EXPECT_TRUE(banner->activeSelf());
        EXPECT_EQ(HeavyKnocks(*game), knocks + 1);
        game->StepSeconds(4.0);
        EXPECT_FALSE(banner->activeSelf()) << "the banner goes after a few seconds";
    }
    // The replayed save clears both zones again: counted, marker gone, nothing celebrated.
    auto game = open();
    game->Step();
    EXPECT_EQ(ZonesText(*game), "zones 2/14");
    EXPECT_FALSE(game->Find("FinaleCrown")->activeSelf());
    EXPECT_FALSE(game->Find("FinaleBanner")->activeSelf());
    EXPECT_EQ(HeavyKnocks(*game), 0u);
}

}  // namespace
}  // namespace hive
