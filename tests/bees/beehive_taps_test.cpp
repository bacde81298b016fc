// Taps on a hive of the first island as a phone delivers them: pressed and lifted at moments
// of their own, between frames that come as slowly or as quickly as the phone manages. Every
// tap opens the hive's popup, whatever the frame rate and wherever in a frame it falls.
#include <gtest/gtest.h>

#include <cmath>

#include "bees/beehive.h"
#include "platform/camera/camera.h"
#include "platform/input/input.h"
#include "progress/store_keys.h"
#include "support/test_game.h"
#include "ui/ui_popups.h"

namespace hive {
namespace {

bool UpgradePopupOpen() {
    GameObject* popup = UIPopups::Instance ? UIPopups::Instance->currentPopup() : nullptr;
    return popup && popup->activeInHierarchy() && popup->name() == "UpgradePopup";
}

TEST(BeehiveTaps, EveryTapLandsAtEveryFrameRate) {
    TestGame game;
    game.store().SetInt(kSavedKey, 1);  // no tutorial over the map
    ASSERT_TRUE(game.LoadBuildIndex(0));
    game.Step(30);
    Input& input = game.engine().Service<Input>();
    const Vec2 hive =
        Vec2(Camera::main()->WorldToScreenPoint(game.Find("Beehive_1")->transform().position()));

    for (int fps : {5, 9, 30, 60}) {
        const double frame = 1.0 / fps;
        game.time().UseFixedStep(static_cast<float>(frame));
        for (double holdMs : {40.0, 90.0, 160.0, 250.0}) {
            // Early, halfway and late between two frames, so that press and lift share a frame
            // or straddle one or two.
            for (double into : {0.05, 0.5, 0.95}) {
                SCOPED_TRACE(testing::Message()
                             << fps << " fps, held " << holdMs << " ms, pressed " << into << " into a frame");
                const double down = game.time().unscaledTime() + into * frame, up = down + holdMs / 1000.0;
                bool pressed = false, lifted = false, opened = false;
                for (int f = 0; f < fps * 2 && !opened; ++f) {
                    // Whatever happens before the coming frame is reported to it.
                    const double next = game.time().unscaledTime() + frame;
                    if (!pressed && down <= next) {
                        input.TouchDown(0, hive, down);
                        pressed = true;
                    }
                    if (!lifted && up <= next) {
                        input.TouchUp(0, hive, up);
                        lifted = true;
                    }
                    game.Step();
                    opened = UpgradePopupOpen();
                }
                EXPECT_TRUE(opened);
                UIPopups::Instance->ClosePopup();
                game.StepSeconds(0.8);
                ASSERT_FALSE(UpgradePopupOpen());
            }
        }
    }
}

}  // namespace
}  // namespace hive
