// What a new player must be able to read on the first island as it ships: why a drag is
// refused, an unaffordable price, the zone counters when zoomed out, and the starting view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "autoplay/scripted_drag.h"
#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/render/font.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "presentation/camera_bounds.h"
#include "presentation/camera_island_fit.h"
#include "presentation/camera_start_view.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "support/test_game.h"
#include "ui/ui_drag_hint.h"
#include "ui/ui_popups.h"
#include "ui/ui_readable_scale.h"

namespace hive {
namespace {

// The name must exist in the loaded scene, as the result of the lookup is used directly.
Vec3 At(TestGame& game, const char* name) {
    return game.Find(name)->transform().position();
}

// A returning player's island: the tutorial, which hides part of it, is behind them.
bool LoadPastTheTutorial(TestGame& game, int index) {
    // Must be stored before the load to count for the scene being opened. It leaves "Level" unset,
    // so LoadBuildIndex still puts the player on the level of the island.
    game.store().SetInt(kSavedKey, 1);
    return game.LoadBuildIndex(index);
}

TEST(ReadabilityTest, ADragRestingWhereItCannotEndSaysWhyOverTheFinger) {
    struct Case {
        const char* end;
        const char* says;  // null: no tip
    } cases[] = {
        {"FlowerZone_2", UIDragHint::kLockedText},
        {"FlowerZone_1", nullptr},  // bought: the price shows instead
        {"Beehive_2", nullptr},
        {"Beehive_1", nullptr},  // back on its own start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        TestGame game;
        ASSERT_TRUE(LoadPastTheTutorial(game, 0));
        game.Step(2);
        ScriptedDrag drag;
        // The end point is given three times so that the finger rests there. No release is queued,
        // so the loop ends with the finger still down and the tip can be examined.
        drag.Press(At(game, "Beehive_1"))
            .Through({At(game, "Beehive_1"), At(game, c.end), At(game, c.end), At(game, c.end)});
        while (drag.QueueNext(game.engine())) game.Step();
        GameObject* tip = game.Find("Tip");
        ASSERT_TRUE(tip);
        EXPECT_EQ(tip->activeSelf(), c.says != nullptr);
        if (c.says) {
            EXPECT_EQ(tip->GetComponentInChildren<Text>()->text(), c.says);
            const Vec3 finger = Camera::main()->WorldToScreenPoint(At(game, c.end));
            // The tip follows the finger but its centre stays at 410 or more: a finger at x 300
            // gives 410, one at 600 gives 600.
            EXPECT_NEAR(tip->transform().position().x, std::max(finger.x, 410.0f), 2.0f) << "on the screen";
            EXPECT_GT(tip->transform().position().y, finger.y) << "above the finger, not under it";
        }
        // Lifting the finger is a separate script, run after the checks. In the cases without a
        // tip it confirms that the release does not bring one up.
        ScriptedDrag lift;
        lift.Release();
        lift.Run(game.engine());
        EXPECT_FALSE(tip->activeSelf());
    }
}

TEST(ReadabilityTest, AnUnaffordablePriceSaysSoInWords) {
    TestGame game;
    ASSERT_TRUE(LoadPastTheTutorial(game, 0));
    game.Step(2);
    GameObject* tag = nullptr;
    // The tag is recognised by its exact words, and the text's parent is the object that gets
    // switched on and off. Changing the wording leaves tag null and stops the test.
    for (Text* t : game.Find("ConnectPopup")->GetComponentsInChildren<Text>(true))
        if (t->text() == "Not enough honey") tag = &t->transform().parent()->gameObject();
    ASSERT_TRUE(tag);
    // 5 is below the price of 40, so the words show as soon as the popup opens. At 40 the price is
    // just affordable, and the open popup notices after a step.
    UserData::Honey = 5;
    UIPopups::Instance->ShowConnectionPopup(At(game, "Beehive_1"), 40);
    EXPECT_TRUE(tag->activeSelf());
    UserData::Honey = 40;
    game.Step();
    EXPECT_FALSE(tag->activeSelf()) << "the honey came in while the popup was open";
}

TEST(ReadabilityTest, ZoneCountersGrowAsTheCameraZoomsOutUpToALimit) {
    TestGame game;
    ASSERT_TRUE(LoadPastTheTutorial(game, 0));
    game.Step(2);
    UIReadableScale* badge = game.Find("FlowerZone_1")->GetComponentInChildren<UIReadableScale>(true);
    ASSERT_TRUE(badge);
    game.Get<CameraIslandFit>("CameraRig")->SetEnabled(false);  // sizes past what the island allows
    Camera::main()->SetOrthographicSize(5);                     // the start view may already have zoomed out
    game.Step();
    const float base = badge->transform().localScale().x;
    struct Case {
        float size, growth;
    } cases[] = {{5, 1}, {15, 1}, {30, 2}, {44, 2.9333f}, {80, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Camera::main()->SetOrthographicSize(c.size);
        game.Step();
        EXPECT_NEAR(badge->transform().localScale().x, base * c.growth, 1e-4f);
    }
}

// A finger resting on a locked zone at any edge or corner of the screen: the tip stands whole on
// the screen, on both axes, under the finger where there is no room above it.
TEST(ReadabilityTest, TheLockedZoneTipStaysWholeOnTheScreenAtEveryEdge) {
    for (Vec2 share :
         {Vec2(0.5f, 0.98f), Vec2(0.02f, 0.98f), Vec2(0.98f, 0.98f), Vec2(0.02f, 0.03f), Vec2(0.5f, 0.5f)}) {
        SCOPED_TRACE(testing::Message() << share.x << ", " << share.y);
        TestGame game;
        ASSERT_TRUE(LoadPastTheTutorial(game, 0));
        game.Step(2);
        // The view held still where the test puts it.
        game.Get<CameraIslandFit>("CameraRig")->SetEnabled(false);
        game.Get<CameraBounds>("CameraRig")->SetEnabled(false);
        const Vec2 screen = game.engine().Service<Screen>().size();
        Camera* camera = Camera::main();
        const Ray ray = camera->ScreenPointToRay(share * screen);
        const Vec3 under = ray.GetPoint(-ray.origin.y / ray.direction.y);
        Transform& rig = game.Find("CameraRig")->transform();
        rig.SetPosition(rig.position() + At(game, "FlowerZone_2") - under);
        game.Step();
        ScriptedDrag drag;
        drag.Press(At(game, "Beehive_1"))
            .Through({At(game, "Beehive_1"), At(game, "FlowerZone_2"), At(game, "FlowerZone_2"),
                      At(game, "FlowerZone_2")});
        while (drag.QueueNext(game.engine())) game.Step();
        GameObject* tip = game.Find("Tip");
        ASSERT_TRUE(tip && tip->activeSelf());
        const ScreenRect r = tip->GetComponent<RectTransform>()->ScreenRect();
        EXPECT_GE(r.x, -0.5f);
        EXPECT_LE(r.x + r.width, screen.x + 0.5f);
        EXPECT_GE(r.y, -0.5f);
        EXPECT_LE(r.y + r.height, screen.y + 0.5f);
        ScriptedDrag lift;
        lift.Release();
        lift.Run(game.engine());
    }
}

// "Not enough honey" under either popup reads on one line inside its pill on every screen: the
// labels are laid out at the canvas's scale, where glyph sizes round.
TEST(ReadabilityTest, TheShortHoneyWordsFitTheirPillsOnOneLine) {
    Font font;
    ASSERT_TRUE(font.Load(RendererOptions{}.fontPath));
    for (glm::ivec2 screen : {glm::ivec2(360, 640), glm::ivec2(1081, 2402), glm::ivec2(540, 960),
                              glm::ivec2(1080, 1920), glm::ivec2(1280, 720), glm::ivec2(270, 480)}) {
        SCOPED_TRACE(std::to_string(screen.x) + "x" + std::to_string(screen.y));
        TestGame game;
        game.engine().Service<Screen>().SetSize(screen.x, screen.y);
        ASSERT_TRUE(LoadPastTheTutorial(game, 0));
        game.Step();
        const float scale = game.Get<Canvas>("Hud")->scaleFactor();
        for (const char* popup : {"ConnectPopup", "UpgradePopup"}) {
            for (Text* t : game.Find(popup)->GetComponentsInChildren<Text>(true)) {
                if (t->text() != "Not enough honey") continue;
                const Vec2 box = t->GetComponent<RectTransform>()->size() * scale;
                const Vec2 pill =
                    t->transform().parent()->gameObject().GetComponent<RectTransform>()->size() * scale;
                const float size = t->fontSize() * scale;
                const glm::vec2 line = font.Measure(t->text(), size),
                                laid = font.Measure(t->text(), size, box.x);
                EXPECT_LE(laid.y, line.y * 1.01f) << popup << ": the words wrap";
                EXPECT_LE(line.x, box.x) << popup;
                EXPECT_LE(box.x, pill.x) << popup;
                EXPECT_LE(line.y, pill.y) << popup;
            }
        }
    }
}

// The starting hives and every zone a player can buy first stand whole on the screen, below
// the HUD's top row and clear of its buttons, on phones tall and short, and in a window.
TEST(ReadabilityTest, TheStartingAreaStandsWholeBelowTheHudOnEveryScreen) {
    struct Case {
        int width, height;
    } cases[] = {{360, 640}, {1081, 2402}, {540, 960}, {1080, 1920}, {1080, 2340}, {1280, 720}};
    // The zones that open right after the first, cleared one.
    const std::vector<std::vector<const char*>> firstZones = {
        {"FlowerZone_1", "FlowerZone_2", "FlowerZone_3"},
        {"FlowerZone_1", "FlowerZone_2", "FlowerZone_3"},
        {"FlowerZone_1", "FlowerZone_2", "FlowerZone_3", "FlowerZone_4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        for (int island = 0; island < 3; ++island) {
            SCOPED_TRACE(island);
            TestGame game;
            game.engine().Service<Screen>().SetSize(c.width, c.height);
            ASSERT_TRUE(LoadPastTheTutorial(game, island));
            game.Step(2);
            Camera* camera = Camera::main();
            std::vector<ScreenRect> buttons;
            for (const char* path : {"/Hud/Honey", "/Hud/Keys", "/Hud/Reload", "/Hud/SettingsPanel/Open"})
                buttons.push_back(
                    game.engine().activeScene()->FindPath(path)->GetComponent<RectTransform>()->ScreenRect());
            const float hud = 145.0f * game.Get<Canvas>("Hud")->scaleFactor();  // the top row's lower edge
            std::vector<const char*> names = {"Beehive_1", "Beehive_2", "Beehive_3"};
            names.insert(names.end(), firstZones[island].begin(), firstZones[island].end());
            for (const char* name : names) {
                GameObject* node = game.Find(name);
                ASSERT_TRUE(node) << name;
                for (const Vec3& d : {Vec3(-2.5f, 0, 0), Vec3(2.5f, 0, 0), Vec3(0, 0, -2.5f),
                                      Vec3(0, 0, 2.5f), Vec3(0, 2.5f, 0)}) {
                    const Vec3 p = camera->WorldToScreenPoint(node->transform().position() + d);
                    EXPECT_GE(p.x, 0.0f) << name;
                    EXPECT_LE(p.x, static_cast<float>(c.width)) << name;
                    EXPECT_GE(p.y, 0.0f) << name;
                    EXPECT_LE(p.y, static_cast<float>(c.height) - hud) << name << " under the HUD's top row";
                    for (const ScreenRect& b : buttons)
                        EXPECT_FALSE(p.x > b.x && p.x < b.x + b.width && p.y > b.y && p.y < b.y + b.height)
                            << name << " under a button";
                }
            }
        }
    }
}

}  // namespace
}  // namespace hive
