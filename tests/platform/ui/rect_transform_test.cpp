/*
 * Checks that a UI element's anchors, pivot, size and transform scale give the right rectangle in
 * screen pixels. The fixture sets the screen size and loads one layout, then the tests read
 * rectangles by object name and compare them with hand-worked numbers. A rectangle is given by its
 * lower left corner, with y growing upwards. No test steps a frame, so a change must already show
 * in the next rectangle read.
 */
#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "platform/camera/screen.h"
#include "support/test_game.h"

namespace hive {
namespace {

// The checks do not stop at the first mismatch, so one failure reports each wrong side. The label
// tells which rectangle it was, since the reported line is in here.
void ExpectRect(const ScreenRect& r, float x, float y, float w, float h, const std::string& what) {
    EXPECT_NEAR(r.x, x, 1e-3f) << what;
    EXPECT_NEAR(r.y, y, 1e-3f) << what;
    EXPECT_NEAR(r.width, w, 1e-3f) << what;
    EXPECT_NEAR(r.height, h, 1e-3f) << what;
}

// A half-size phone screen: the 1080 x 1920 reference layout is drawn at scale 0.5.
const char* kLayout = R"({"objects": [{"name": "Hud", "components": [{"type": "Canvas"}], "children": [
  {"name": "Panel", "components": [{"type": "RectTransform", "_sizeDelta": [200, 100], "_anchoredPosition": [100, 0]}],
   "children": [
     {"name": "Corner", "components": [{"type": "RectTransform", "_anchorMin": [1, 1], "_anchorMax": [1, 1],
       "_pivot": [1, 1], "_sizeDelta": [20, 20], "_anchoredPosition": [0, 0]}]},
     {"name": "Fill", "components": [{"type": "RectTransform", "_anchorMin": [0, 0], "_anchorMax": [1, 1],
       "_sizeDelta": [-20, -20], "_anchoredPosition": [0, 0]}]}]},
  {"name": "TopLeft", "components": [{"type": "RectTransform", "_anchorMin": [0, 1], "_anchorMax": [0, 1],
    "_pivot": [0, 1], "_sizeDelta": [100, 50], "_anchoredPosition": [10, -10]}]},
  {"name": "Placed", "position": [-100, 200, 0], "components": [{"type": "RectTransform", "_sizeDelta": [40, 40]}]}
]}]})";

class RectTransformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        game.engine().Service<Screen>().SetSize(540, 960);
        ASSERT_TRUE(game.LoadJson(kLayout));
    }
    ScreenRect Rect(const std::string& name) { return game.Get<RectTransform>(name)->ScreenRect(); }
    TestGame game;
};

TEST_F(RectTransformTest, ScreenSpaceRectanglesScaleFromTheReferenceResolution) {
    ExpectRect(Rect("Hud"), 0, 0, 540, 960, "canvas");
    // The panel's centre is (270 + 50, 480), its offset of 100 units being 50 pixels at scale 0.5.
    // Taking off half of 100 x 50 gives the corner (270, 455).
    ExpectRect(Rect("Panel"), 270 + 50 - 50, 480 - 25, 100, 50, "centred, moved by its anchored position");
    ExpectRect(Rect("Corner"), 370 - 10, 505 - 10, 10, 10, "pinned to the panel's top right corner");
    ExpectRect(Rect("Fill"), 275, 460, 90, 40, "stretched inside the panel with a margin");
    ExpectRect(Rect("TopLeft"), 5, 960 - 5 - 25, 50, 25, "pinned to the screen's top left");
    ExpectRect(Rect("Placed"), 270 - 50 - 10, 480 + 100 - 10, 20, 20, "transform position kept without one");
    // Scale lives on the transform and grows the rectangle around its pivot.
    game.Find("Panel")->transform().SetLocalScale(Vec3(2, 2, 1));
    ExpectRect(Rect("Panel"), 320 - 100, 480 - 50, 200, 100, "scaled");
}

TEST_F(RectTransformTest, ChildrenKeepTheirAnchorsWhenTheParentOrTheScreenChanges) {
    auto* panel = game.Get<RectTransform>("Panel");
    // At scale 0.5 the panel is now 200 x 100 around the same centre (320, 480), so its top right
    // corner moves to (420, 530).
    panel->SetSizeDelta(Vec2(400, 200));
    EXPECT_EQ(panel->sizeDelta(), Vec2(400, 200));
    ExpectRect(Rect("Corner"), 420 - 10, 530 - 10, 10, 10, "still in the corner");
    ExpectRect(Rect("Fill"), 225, 435, 190, 90, "still stretched");
    EXPECT_EQ(game.Get<RectTransform>("Corner")->anchoredPosition(), Vec2(0, 0));

    game.engine().Service<Screen>().SetSize(1080, 2400);  // a taller phone: scale 1, matching the width
    ExpectRect(Rect("Hud"), 0, 0, 1080, 2400, "canvas refit");
    ExpectRect(Rect("TopLeft"), 10, 2400 - 10 - 50, 100, 50, "stays at the top left");
}

TEST_F(RectTransformTest, CopiesOfAMovedObjectStayWhereItWasMoved) {
    GameObject* panel = game.Find("Panel");
    panel->transform().SetPosition(Vec3(50, 60, 0));
    GameObject* copy = Instantiate(*panel, &game.Find("Hud")->transform());
    // The layout put the panel at an anchored position of (100, 0). A copy placed from that loaded
    // value instead of the moved one would fail here.
    EXPECT_EQ(Vec2(copy->transform().localPosition()), Vec2(panel->transform().localPosition()));
}

}  // namespace
}  // namespace hive
