// A paused game says so on every island: the layer comes with the pause and goes with it, also
// when the pause began before the island opened.
#include "ui/ui_pause_layer.h"

#include <gtest/gtest.h>

#include "platform/game_pause.h"
#include "support/test_game.h"

namespace hive {
namespace {

TEST(UIPauseLayer, ShowsWhileTheGameStandsPaused) {
    for (int island = 0; island < 3; ++island) {
        SCOPED_TRACE(island);
        TestGame game;
        GamePause& pause = game.engine().Service<GamePause>();
        pause.SetPaused(true);
        ASSERT_TRUE(game.LoadBuildIndex(island));
        game.Step();
        GameObject* layer = game.Find("Pause")->transform().Find("Layer")->gameObject().activeSelf()
                                ? &game.Find("Pause")->transform().Find("Layer")->gameObject()
                                : nullptr;
        ASSERT_NE(layer, nullptr) << "paused before the island opened";
        pause.SetPaused(false);
        game.Step();
        EXPECT_FALSE(layer->activeSelf());
        pause.SetPaused(true);
        game.Step();
        EXPECT_TRUE(layer->activeInHierarchy());
    }
}

}  // namespace
}  // namespace hive
