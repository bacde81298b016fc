#include "level/tutorial_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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
    std::unique_ptr<TestGame> game = std::make_unique<TestGame>();
    TutorialHandler* tutorial = nullptr;

    void Load(bool saved) {
        if (saved) game->store().SetInt(kSavedKey, 1);
        ASSERT_TRUE(game->LoadBuildIndex(0));
        game->Step(2);
        tutorial = game->Get<TutorialHandler>("Tutorial");
        ASSERT_TRUE(tutorial);
    }
    bool Active(const char* name) { return game->Find(name)->activeSelf(); }
    // Which hint screen shows: "" for none.
    std::string Showing() {
        std::string out;
        for (const char* s : {"Connect", "Upgrade", "Farm"})
            if (Active(s)) out += s;
        return out;
    }
    float Sensitivity() { return game->Get<DragCamera>("CameraRig")->sensitivity(); }
    bool ZoomOn() { return game->Get<CameraZoom>("CameraRig")->enabled(); }
    bool CameraLocked() { return Sensitivity() == 0.0f && !ZoomOn() && Active("TutorialShade"); }
    void Connect() {
        game->Get<VertexSelector>("Selector")
            ->VertexConnected.Raise(VertexPair(Ref<Vertex>(game->Get<Vertex>("Beehive_1")),
                                               Ref<Vertex>(game->Get<Vertex>("Beehive_2"))));
    }
    void Upgraded() { Beehive::BeehiveUpgraded.Raise(game->Get<Beehive>("Beehive_1")); }
    void Farmed() { ConnectionSpawner::ConnectedWithFlowers.Raise(); }
};

TEST_F(TutorialTest, AFreshStoreShowsTheConnectionStageWithTheCameraLocked) {
    Load(false);
    EXPECT_EQ(Showing(), "Connect");
    EXPECT_TRUE(CameraLocked());
    EXPECT_FALSE(Active("FlowerZone_1"));
    EXPECT_FALSE(Active("Beehive_3"));
    EXPECT_FALSE(game->store().HasKey(kSavedKey));
}

// Whatever order the player acts in, one stage shows at a time, the first not yet done, with
// the map shaded and the camera held; the scene's drag sensitivity comes back when none shows.
TEST_F(TutorialTest, OneStageShowsAtATimeWhateverTheOrderOfEvents) {
    struct Step {
        const char* event;
        std::string showing;
        bool zoneShown;
        bool saved;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"in order",
         {{"connect", "Upgrade", false, false},  // the upgrade stage keeps the zone hidden
          {"connect", "Upgrade", false, false},  // a repeat changes nothing
          {"upgrade", "Farm", true, false},
          {"farm", "", true, true},
          {"upgrade", "", true, true},
          {"connect", "", true, true}}},
        {"an upgrade during the first stage",
         {{"upgrade", "Connect", false, false}, {"connect", "Farm", true, false}, {"farm", "", true, true}}},
        {"the flowers joined first",
         {{"farm", "Connect", false, true},
          {"upgrade", "Connect", false, true},
          {"connect", "", true, true}}},
        {"the flowers joined during the upgrade stage",
         {{"connect", "Upgrade", false, false},
          {"farm", "Upgrade", false, true},
          {"upgrade", "", true, true}}},
    };
    for (const Case& c : cases) {
        game.reset();  // one engine at a time
        game = std::make_unique<TestGame>();
        Load(false);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(testing::Message() << c.what << ", after " << s.event);
            const std::string e = s.event;
            if (e == "connect") Connect();
            if (e == "upgrade") Upgraded();
            if (e == "farm") Farmed();
            EXPECT_EQ(Showing(), s.showing);
            const bool shows = !s.showing.empty();
            EXPECT_EQ(CameraLocked(), shows);
            EXPECT_EQ(Active("TutorialShade"), shows);
            EXPECT_FLOAT_EQ(Sensitivity(), shows ? 0.0f : 1.0f);
            EXPECT_EQ(Active("FlowerZone_1"), s.zoneShown);
            EXPECT_EQ(Active("Beehive_3"), !shows);
            EXPECT_EQ(game->store().HasKey(kSavedKey), s.saved);
        }
    }
}

// A player who quit half way comes back to the first stage the replayed island has not done:
// hives already joined are not asked to be joined again.
TEST_F(TutorialTest, AResumedTutorialStartsAtTheFirstStageTheIslandHasNotDone) {
    struct Case {
        std::vector<std::string> log;
        std::string showing;
    } cases[] = {
        {{}, "Connect"},
        {{"connection Beehive_1-Beehive_2"}, "Upgrade"},
        {{"connection Beehive_1-Beehive_2", "upgraded Beehive_1"}, "Farm"},
        {{"upgraded Beehive_1"}, "Connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showing);
        game.reset();  // one engine at a time
        game = std::make_unique<TestGame>();
        for (size_t i = 0; i < c.log.size(); ++i) game->store().SetString(std::to_string(i), c.log[i]);
        game->store().SetInt(kActionNumberKey, static_cast<int>(c.log.size()));
        game->store().SetInt(kHoneyKey, 500);
        Load(false);
        EXPECT_EQ(Showing(), c.showing);
        EXPECT_TRUE(CameraLocked());
    }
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
    Farmed();
    EXPECT_EQ(game->store().GetInt(kSavedKey), 1);
    EXPECT_FLOAT_EQ(Sensitivity(), 1.0f);
}

TEST_F(TutorialTest, ATapOnAHiveTakesTheTapHandAwayEveryTime) {
    Load(true);
    GameObject* hand = nullptr;
    for (TutorialHand* h : game->Find("Upgrade")->GetComponentsInChildren<TutorialHand>(true))
        hand = &h->gameObject();
    ASSERT_TRUE(hand);
    Beehive::BeehivePressed.Raise(game->Get<Beehive>("Beehive_1"));
    EXPECT_FALSE(hand->activeSelf());
    EXPECT_FALSE(hand->GetComponent<TutorialHand>()->enabled());
}

TEST_F(TutorialTest, TheHandActsOutTheDragFromHiveToHive) {
    Load(false);
    TutorialHand* hand = game->Find("Connect")->GetComponentInChildren<TutorialHand>();
    ASSERT_TRUE(hand);
    EXPECT_FLOAT_EQ(hand->Progress(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(hand->Progress(0.65f), 0.5f);
    EXPECT_FLOAT_EQ(hand->Progress(1.5f), 1.0f) << "it waits at the end";
    EXPECT_FLOAT_EQ(hand->Progress(1.9f), 0.0f) << "and starts again";
    const Vec3 a = Camera::main()->WorldToScreenPoint(game->Find("Beehive_1")->transform().position());
    const Vec3 b = Camera::main()->WorldToScreenPoint(game->Find("Beehive_2")->transform().position());
    game->StepSeconds(0.65 - 2.0 / 60.0);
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
