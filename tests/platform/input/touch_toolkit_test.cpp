/*
 * Tests finger gestures, from the pinch arithmetic up to a whole scene. The pinch test works on
 * bare Finger values; the others load one small map with a camera rig, a tappable hive and a
 * corner button, send raw touches to the input service and step the game so that the fingers, the
 * drag camera and the tap selection can react. Touches have no effect before a step, and both the
 * place of the press and the number of steps until the lift decide what a gesture means.
 */
#include <gtest/gtest.h>

#include "platform/camera/camera.h"
#include "platform/input/drag_camera.h"
#include "platform/input/finger_filter.h"
#include "platform/input/input.h"
#include "platform/input/tap_selectable.h"
#include "platform/input/touch_fingers.h"
#include "support/test_game.h"

namespace hive {
namespace {

// The scale compares the fingers' distance from their shared centre now with that of the last
// frame. In the closing case they go from 300 apart to 100, so each is 150 and then 50 from the
// centre: 50 / 150 = 1/3. With fewer than two fingers, or a last spread of zero, there is nothing
// to divide by and the scale is 1.
TEST(TouchToolkit, PinchScaleIsTheChangeOfSpreadAroundTheCentre) {
    struct Case {
        const char* what;
        std::vector<std::pair<Vec2, Vec2>> fingers;  // last, now
        float scale;
    };
    const std::vector<Case> cases = {
        {"no finger", {}, 1.0f},
        {"one finger moving", {{{0, 0}, {50, 80}}}, 1.0f},
        {"two fingers still", {{{10, 10}, {10, 10}}, {{110, 10}, {110, 10}}}, 1.0f},
        {"two fingers sliding together",
         {{{10.3f, 17.1f}, {33.7f, 91.9f}}, {{110.3f, 17.1f}, {133.7f, 91.9f}}},
         1.0f},
        {"two fingers twice as far apart", {{{0, 0}, {-50, 0}}, {{100, 0}, {150, 0}}}, 2.0f},
        {"two fingers closing to a third", {{{0, 0}, {0, 100}}, {{0, 300}, {0, 200}}}, 1.0f / 3.0f},
        {"three fingers spreading by half",
         {{{0, 0}, {-7.5f, -5}}, {{30, 0}, {37.5f, -5}}, {{15, 30}, {15, 40}}},
         1.5f},
        {"two fingers landing on one spot", {{{5, 5}, {5, 5}}, {{5, 5}, {9, 5}}}, 1.0f},
    };
    for (const Case& c : cases) {
        // Sized once and not grown afterwards, because the list below keeps pointers into it and a
        // reallocation would leave them dangling.
        std::vector<Finger> storage(c.fingers.size());
        std::vector<const Finger*> fingers;
        for (size_t i = 0; i < c.fingers.size(); ++i) {
            storage[i].lastScreenPosition = c.fingers[i].first;
            storage[i].screenPosition = c.fingers[i].second;
            fingers.push_back(&storage[i]);
        }
        // A scale of 1 is compared exactly. Fingers sliding together must leave no rounding
        // behind, since a tiny error would build up wherever the scale is multiplied in frame
        // after frame.
        if (c.scale == 1.0f) {
            EXPECT_EQ(PinchScale(fingers), 1.0f) << c.what;
        } else {
            EXPECT_NEAR(PinchScale(fingers), c.scale, 1e-5f) << c.what;
        }
    }
}

// A map seen from above with a screen-space button in the lower left corner and a
// selectable hive in the middle of the map.
const char* kMap = R"({"objects": [
  {"name": "Rig", "components": [{"type": "DragCamera"}], "children": [
    {"name": "Cam", "position": [0, 20, -8], "rotation": [60, 0, 0],
     "components": [{"type": "Camera", "_orthographicSize": 10}]}]},
  {"name": "Hive", "position": [0, 0, 4], "components": [{"type": "BoxCollider", "_size": [2, 2, 2]},
    {"type": "TapSelectable"}]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "Corner", "components": [{"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [0, 0],
      "_pivot": [0, 0], "_sizeDelta": [300, 300], "_anchoredPosition": [0, 0]}, {"type": "UiImage"}]}]}
]})";

class ToolkitTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(game.LoadJson(kMap)); }
    Input& input() { return game.engine().Service<Input>(); }
    // Joins the indexes of the passing fingers in the filter's order, so fingers 1 and 2 read
    // "12". This is unambiguous only while indexes have one digit.
    std::string Passing(FingerFilter& filter) {
        std::string out;
        for (const Finger* f : filter.GetFingers()) out += std::to_string(f->index);
        return out;
    }
    // Uses the camera where it stands now, so the same world point gives another pixel once the
    // rig has panned.
    Vec2 ScreenOf(const Vec3& world) { return Vec2(Camera::main()->WorldToScreenPoint(world)); }
    TestGame game;
};

TEST_F(ToolkitTest, FingerFilterOptions) {
    // Finger 0 goes down on the UI, 1 and 2 on the map, 3 on the map and lifts at once.
    input().TouchDown(0, Vec2(100, 100));
    input().TouchDown(1, Vec2(500, 900));
    input().TouchDown(2, Vec2(700, 1200));
    input().TouchDown(3, Vec2(800, 1300));
    input().TouchUp(3, Vec2(800, 1300));
    // The press and lift of finger 3 are spread over two frames. After the second step it is
    // lifting, which is the state the default case expects to be left out.
    game.Step(2);
    const Finger* one = game.engine().Service<TouchFingers>().FindFinger(1);
    ASSERT_NE(one, nullptr);
    auto* hive = game.Get<TapSelectable>("Hive");
    struct Case {
        const char* what;
        std::function<void(FingerFilter&)> setup;
        std::string passing;
    };
    // The required count is compared after the UI finger and the lifting one are left out: of
    // fingers 0 to 3 only 1 and 2 remain, so 2 is met and 1 is not.
    const std::vector<Case> cases = {
        {"default leaves out the UI finger and the lifting one", [](FingerFilter&) {}, "12"},
        {"UI fingers kept when asked", [](FingerFilter& f) { f.ignoreStartedOverGui = false; }, "012"},
        {"exact count met", [](FingerFilter& f) { f.requiredFingerCount = 2; }, "12"},
        {"exact count missed passes none", [](FingerFilter& f) { f.requiredFingerCount = 1; }, ""},
        {"hand-picked fingers",
         [&](FingerFilter& f) {
             f.filter = FingerFilterMode::ManuallyAddedFingers;
             f.AddFinger(*one);
         },
         "1"},
        {"hand-picked list emptied",
         [&](FingerFilter& f) {
             f.filter = FingerFilterMode::ManuallyAddedFingers;
             f.AddFinger(*one);
             f.RemoveAllFingers();
         },
         ""},
        {"required selectable not selected",
         [&](FingerFilter& f) {
             f.requireSelected = true;
             f.UpdateRequiredSelectable(&hive->gameObject());
         },
         ""},
        {"required selectable selected",
         [&](FingerFilter& f) {
             f.requireSelected = true;
             f.UpdateRequiredSelectable(&hive->gameObject());
             // Selected only after the filter was told about the hive: the filter has to look at
             // the selection when fingers are asked for, not during setup.
             hive->Select();
         },
         "12"},
    };
    for (const Case& c : cases) {
        FingerFilter filter;
        // The selection lives in the shared scene, not in the filter, so it is undone here to keep
        // the cases independent.
        hive->Deselect();
        c.setup(filter);
        EXPECT_EQ(Passing(filter), c.passing) << c.what;
    }
}

TEST_F(ToolkitTest, DragKeepsTheGrabbedWorldPointUnderTheFinger) {
    const Vec3 grabbed(3, 0, -2);
    input().TouchDown(0, ScreenOf(grabbed));
    game.Step();
    // The repeated point checks that a resting finger causes no drift, and the last leg is a long
    // jump within one frame.
    const std::vector<Vec2> path = {{500, 700}, {420, 650}, {420, 650}, {800, 300}};
    for (Vec2 px : path) {
        input().TouchMove(0, px);
        game.Step();
        const Vec2 now = ScreenOf(grabbed);
        EXPECT_NEAR(now.x, px.x, 0.05f);
        EXPECT_NEAR(now.y, px.y, 0.05f);
    }
    // Half the sensitivity pans half as far.
    const Vec3 before = game.Find("Rig")->transform().position();
    game.Get<DragCamera>("Rig")->SetSensitivity(0.5f);
    // Finger and grabbed point share a pixel at this moment, up to the tolerance above, so an
    // offset from the point is also the finger's own step.
    const Vec2 from = ScreenOf(grabbed);
    input().TouchMove(0, from + Vec2(100, 0));
    game.Step();
    EXPECT_NEAR(ScreenOf(grabbed).x, from.x + 50, 0.05f);
    EXPECT_NE(game.Find("Rig")->transform().position(), before);
}

TEST_F(ToolkitTest, NoPanWhenDisabledOrWhenTheFingerStartedOnTheUi) {
    const Vec3 start = game.Find("Rig")->transform().position();
    struct Case {
        const char* what;
        bool enabled;
        Vec2 down;
    };
    const Case cases[] = {{"disabled", false, {500, 900}}, {"finger on the UI", true, {100, 100}}};
    for (const Case& c : cases) {
        game.Get<DragCamera>("Rig")->SetEnabled(c.enabled);
        input().TouchDown(0, c.down);
        game.Step();
        // The finger on the UI ends at (400, 500), away from the corner where it began, so it is
        // the start of the touch that has to block the pan.
        input().TouchMove(0, c.down + Vec2(300, 400));
        game.Step();
        input().TouchUp(0, c.down + Vec2(300, 400));
        // Lets the lift run its course before the next case presses finger 0 again.
        game.Step(2);
        EXPECT_EQ(game.Find("Rig")->transform().position(), start) << c.what;
    }
}

TEST_F(ToolkitTest, ShortTapsOnTheColliderSelect) {
    auto* hive = game.Get<TapSelectable>("Hive");
    int selected = 0, deselected = 0;
    Subscription s1 = hive->Selected.Subscribe([&](TapSelectable* t) { selected += t == hive; });
    Subscription s2 = hive->Deselected.Subscribe([&](TapSelectable*) { ++deselected; });
    // The hold decides between tap and long press: at 60 steps a second, 1 frame is a brief touch
    // and 60 frames are a full second.
    auto tap = [&](Vec2 px, int holdFrames) {
        input().TouchDown(0, px);
        game.Step(holdFrames);
        input().TouchUp(0, px);
        game.Step(2);
    };
    // The hive stands at height 0 with a collider 2 units tall, so y = 1 aims at its top, and x =
    // 0.5 is off centre but within the half width of 1.
    tap(ScreenOf(Vec3(0.5f, 1, 4)), 1);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(hive->isSelected());
    tap(ScreenOf(Vec3(0, 1, 4)), 1);
    EXPECT_EQ(selected, 2) << "every tap on it raises Selected";
    tap(ScreenOf(Vec3(0, 1, 4)), 60);
    EXPECT_EQ(selected, 2) << "a long press is not a tap";
    input().TouchDown(0, ScreenOf(Vec3(0, 1, 4)));
    game.Step();
    // No move is sent: the 200 px of travel come with the lift alone, so the lift's position has
    // to count when a swipe is told from a tap.
    input().TouchUp(0, ScreenOf(Vec3(0, 1, 4)) + Vec2(200, 0));
    game.Step(2);
    EXPECT_EQ(selected, 2) << "a swipe is not a tap";
    tap(ScreenOf(Vec3(6, 0, -6)), 1);
    EXPECT_FALSE(hive->isSelected()) << "a tap on open ground deselects";
    // The long press, the swipe and the repeated tap left the hive selected without raising
    // Deselected, so the tap on open ground accounts for the one call.
    EXPECT_EQ(deselected, 1);
}

}  // namespace
}  // namespace hive
