/*
 * Runs the first island's tutorial from a store with or without the saved mark, raising the game's
 * own events in place of a player's drags and taps. Load has to come first in each fixture test,
 * because it puts the mark in the store before the scene opens and the other helpers look up
 * objects in that scene. After each event the tests read back which hint screen is active, whether
 * the camera is locked and whether the mark was written. The hand's motion is checked by its
 * position, and the look of the first stage by a rendered picture.
 */
#include "level/tutorial_handler.h"

#include <gtest/gtest.h>

#include <string>

#include "bees/beehive.h"
#include "connections/connection_spawner.h"
#include "connections/vertex_selector.h"
#include "level/tutorial_hand.h"
#include "map/vertex.h"
#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/input/drag_camera.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"
#include "presentation/camera_zoom.h"
#include "progress/store_keys.h"
#include "support/image_compare.h"
#include "support/render_fixture.h"
#include "support/test_game.h"

namespace hive {
namespace {

// The first island as it ships, where the tutorial runs.
class TutorialTest : public ::testing::Test {
  protected:
    TestGame game;
    // Null until Load has found it in the scene.
    TutorialHandler* tutorial = nullptr;

    void Load(bool saved) {
        // Written before the scene opens, so that the tutorial finds the mark when it starts.
        if (saved) game.store().SetInt(kSavedKey, 1);
        ASSERT_TRUE(game.LoadBuildIndex(0));
        game.Step(2);
        tutorial = game.Get<TutorialHandler>("Tutorial");
        ASSERT_TRUE(tutorial);
    }
    bool Active(const char* name) { return game.Find(name)->activeSelf(); }
    // Which hint screen shows: "" for none.
    std::string Showing() {
        // Names are joined, so two screens showing at once give "ConnectUpgrade" and fail the
        // comparison instead of hiding behind the first match.
        std::string out;
        for (const char* s : {"Connect", "Upgrade", "Farm"})
            if (Active(s)) out += s;
        return out;
    }
    float Sensitivity() { return game.Get<DragCamera>("CameraRig")->sensitivity(); }
    bool ZoomOn() { return game.Get<CameraZoom>("CameraRig")->enabled(); }
    // True only when drag, zoom and shade all agree. A false result therefore doesn't prove that
    // each of them is released, and tests that need this check them one by one.
    bool CameraLocked() { return Sensitivity() == 0.0f && !ZoomOn() && Active("TutorialShade"); }
    void Connect() {
        // Raises the selector's event directly: no drag takes place here, so the tutorial is
        // tested apart from input and prices.
        game.Get<VertexSelector>("Selector")
            ->VertexConnected.Raise(VertexPair(Ref<Vertex>(game.Get<Vertex>("Beehive_1")),
                                               Ref<Vertex>(game.Get<Vertex>("Beehive_2"))));
    }
    // Only the event is raised; the hive itself is not asked to upgrade.
    void Upgraded() { Beehive::BeehiveUpgraded.Raise(game.Get<Beehive>("Beehive_1")); }
    void Farmed() { ConnectionSpawner::ConnectedWithFlowers.Raise(); }
};

TEST_F(TutorialTest, AFreshStoreShowsTheConnectionStageWithTheCameraLocked) {
    Load(false);
    EXPECT_EQ(Showing(), "Connect");
    EXPECT_TRUE(CameraLocked());
    EXPECT_FALSE(Active("FlowerZone_1"));
    EXPECT_FALSE(Active("Beehive_3"));
    EXPECT_FALSE(game.store().HasKey(kSavedKey));
}

TEST_F(TutorialTest, TheStagesFollowThePlayerInOrderAndEndWithSaved) {
    Load(false);
    // The rows run in order on one game, each starting from the state the last one left. The
    // "upgrade" row, for instance, finds the Upgrade screen, swaps it for Farm and brings the zone
    // back while the camera stays locked; "farm" then releases the camera and writes the mark.
    struct Step {
        const char* event;
        std::string showing;
        bool locked;
        bool zoneShown;
        bool saved;
    } steps[] = {
        {"connect", "Upgrade", true, false, false},  // the zone stays hidden: the upgrade stage hides it
                                                     // again
        {"connect", "Upgrade", true, false, false},  // a repeat changes nothing
        {"upgrade", "Farm", true, true, false},
        {"farm", "", false, true, true},
        {"upgrade", "", false, true, true},  // done: nothing shows again
        {"connect", "", false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.event);
        const std::string e = s.event;
        if (e == "connect") Connect();
        if (e == "upgrade") Upgraded();
        if (e == "farm") Farmed();
        EXPECT_EQ(Showing(), s.showing);
        EXPECT_EQ(CameraLocked(), s.locked);
        EXPECT_EQ(Active("FlowerZone_1"), s.zoneShown);
        // The third hive has no column of its own because it is hidden for exactly as long as the
        // camera is locked.
        EXPECT_EQ(Active("Beehive_3"), !s.locked);
        EXPECT_EQ(game.store().HasKey(kSavedKey), s.saved);
    }
    EXPECT_FLOAT_EQ(Sensitivity(), TutorialHandler::kDragSensitivity);
}

TEST_F(TutorialTest, OutOfOrderEventsHideTheStageTheyEndAndShowOnlyStagesNotYetDone) {
    Load(false);
    Farmed();  // a replayed connection to the flowers, say, before the farm stage ever showed
    EXPECT_TRUE(tutorial->farmTutorialShown());
    // Ending the farm stage is enough to write the mark, even though the other two stages have not
    // been done.
    EXPECT_EQ(game.store().GetInt(kSavedKey), 1);
    EXPECT_EQ(Showing(), "Connect") << "hiding the farm stage leaves the connection screen";
    EXPECT_FALSE(Active("TutorialShade"));
    EXPECT_FLOAT_EQ(Sensitivity(), TutorialHandler::kDragSensitivity);
    EXPECT_TRUE(ZoomOn());
    EXPECT_TRUE(Active("Beehive_3"));

    Upgraded();  // before any connection: hides the upgrade stage, the farm stage is done
    EXPECT_EQ(Showing(), "Connect");
    EXPECT_TRUE(tutorial->upgradeTutorialShown());
    Connect();
    // The upgrade stage is already marked as shown, so ending the connection stage has nothing to
    // bring up after it.
    EXPECT_EQ(Showing(), "");
    EXPECT_TRUE(tutorial->connectionTutorialShown());
}

TEST_F(TutorialTest, WithSavedNothingShowsAndTheCameraKeepsTheScenesSettings) {
    Load(true);
    EXPECT_EQ(Showing(), "");
    EXPECT_FLOAT_EQ(Sensitivity(), 1.0f);
    EXPECT_TRUE(ZoomOn());
    EXPECT_FALSE(Active("TutorialShade"));
    EXPECT_TRUE(Active("FlowerZone_1"));
    Connect();
    Upgraded();
    EXPECT_EQ(Showing(), "");
    EXPECT_FLOAT_EQ(Sensitivity(), 1.0f);
    // Even the event that ends the tutorial must leave the scene's sensitivity alone here;
    // kDragSensitivity is for a camera the tutorial has locked itself.
    Farmed();
    EXPECT_EQ(game.store().GetInt(kSavedKey), 1);
    EXPECT_FLOAT_EQ(Sensitivity(), 1.0f);
}

TEST_F(TutorialTest, ATapOnAHiveTakesTheTapHandAwayEveryTime) {
    Load(true);
    GameObject* hand = nullptr;
    // The Upgrade screen is inactive in a saved game, so the search has to take in inactive
    // objects to find the hand.
    for (TutorialHand* h : game.Find("Upgrade")->GetComponentsInChildren<TutorialHand>(true))
        hand = &h->gameObject();
    ASSERT_TRUE(hand);
    Beehive::BeehivePressed.Raise(game.Get<Beehive>("Beehive_1"));
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_FALSE(hand->GetComponent<TutorialHand>()->enabled());
}

TEST_F(TutorialTest, TheHandActsOutTheDragFromHiveToHive) {
    Load(false);
    TutorialHand* hand = game.Find("Connect")->GetComponentInChildren<TutorialHand>();
    ASSERT_TRUE(hand);
    EXPECT_FLOAT_EQ(hand->Progress(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(hand->Progress(0.65f), 0.5f);
    EXPECT_FLOAT_EQ(hand->Progress(1.5f), 1.0f) << "it waits at the end";
    EXPECT_FLOAT_EQ(hand->Progress(1.9f), 0.0f) << "and starts again";
    const Vec3 a = Camera::main()->WorldToScreenPoint(game.Find("Beehive_1")->transform().position());
    const Vec3 b = Camera::main()->WorldToScreenPoint(game.Find("Beehive_2")->transform().position());
    // Load has already run two frames, so two sixtieths are taken off: about 0.617 seconds more
    // bring the hand to 0.65, where Progress is one half and the hand should be midway between the
    // hives.
    game.StepSeconds(0.65 - 2.0 / 60.0);
    const Vec3 at = hand->transform().position();
    EXPECT_NEAR(at.x, (a.x + b.x) / 2, 25.0f);
    EXPECT_NEAR(at.y, (a.y + b.y) / 2, 25.0f);
}

// How the first stage looks: a change of look (the hint, the hand, the shade) shows here.
TEST(TutorialLook, TheFirstStageMatchesItsGolden) {
    auto context = OffscreenGlContext::Create(270, 480);
    ASSERT_NE(context, nullptr) << "no offscreen OpenGL ES 3 context (is Mesa's libgl1-mesa-dri installed?)";
    TestGame game;
    // Matches the size of the context and is set before the scene loads, so that the picture is
    // laid out for these dimensions.
    game.engine().Service<Screen>().SetSize(270, 480);
    ASSERT_TRUE(game.LoadBuildIndex(0));
    // The hand keeps moving, so the picture must be taken after the same time in each run to
    // match.
    game.StepSeconds(0.5);
    Image shot;
    ASSERT_TRUE(test::DrawNextFrame(game.engine(), *context, shot));
    test::ExpectMatchesGolden(shot, "level/golden", "tutorial_connection_stage", 12, 0.01);
}

}  // namespace
}  // namespace hive
