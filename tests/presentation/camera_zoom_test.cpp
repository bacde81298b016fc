/*
 * Drives the camera zoom with simulated two-finger pinches and checks the resulting size, pitch
 * and view. The ratio between the new and the old finger spread multiplies both size and pitch,
 * each kept or refused on its own. One group of tests looks straight at those numbers, and the
 * other checks that the ground point between the fingers stays there on screen.
 */
#include "presentation/camera_zoom.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input.h"
#include "support/test_game.h"

namespace hive {
namespace {

// A camera on a rig, looking down; nothing else takes the fingers.
const char* kRig = R"({ "objects": [
  { "name": "Rig", "components": [ { "type": "CameraZoom", "_cameraToZoom": "Camera", "_sensitivity": 1 } ],
    "children": [ { "name": "Camera", "position": [0, 20, 0], "rotation": [90, 0, 0],
      "components": [ { "type": "Camera", "_orthographicSize": 20, "_isMain": true } ] } ] } ] })";

class CameraZoomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(game.LoadJson(kRig));
        game.Step();
    }
    Camera& Cam() const { return *game.Get<Camera>("Camera"); }
    float Pitch() const { return Cam().transform().eulerAngles().x; }
    void Set(float size, float pitch) {
        Cam().SetOrthographicSize(size);
        Cam().transform().SetEulerAngles(Vec3(pitch, 0, 0));
    }
    // Two fingers around the screen's centre, `from` pixels apart, then `to` apart.
    void Pinch(float from, float to, float slide = 0) {
        Input& input = game.engine().Service<Input>();
        const Vec2 centre(540, 960);
        input.TouchDown(0, centre - Vec2(from / 2, 0));
        input.TouchDown(1, centre + Vec2(from / 2, 0));
        // This frame records the starting spread. Both fingers then move before the next step, so
        // the zoom sees a single ratio, such as 110 / 100, instead of two partial ones.
        game.Step();
        input.TouchMove(0, centre + Vec2(slide - to / 2, 0));
        input.TouchMove(1, centre + Vec2(slide + to / 2, 0));
        game.Step();
        // Both fingers lift at the centre, which brings their spread to zero. The expected values
        // hold only if that jump does not count as a pinch.
        input.TouchUp(0, centre);
        input.TouchUp(1, centre);
        game.Step(2);
    }

    TestGame game;
};

TEST_F(CameraZoomTest, SizeAndPitchFollowThePinchWithinTheirLimits) {
    struct Case {
        const char* label;
        float size, pitch;
        float sizeAfter, pitchAfter;
    };
    // Spreading from 100 to 110 pixels: k = 1.1 at sensitivity 1.
    const std::vector<Case> cases = {
        {"both change", 20, 60, 22, 66},
        {"size 48.4 is out of range, the pitch still follows", 44, 60, 44, 66},
        {"size 17.6 is taken, the pitch is not", 16, 60, 17.6f, 60},
        {"pitch 99 is out of range, the size still changes", 20, 90, 22, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Set(c.size, c.pitch);
        Pinch(100, 110);
        EXPECT_NEAR(Cam().orthographicSize(), c.sizeAfter, 1e-4f);
        EXPECT_NEAR(Pitch(), c.pitchAfter, 1e-3f);
    }
}

TEST_F(CameraZoomTest, APinchScaleOfExactlyOneChangesNothing) {
    Set(20, 60);
    Pinch(100, 100, 40);  // both fingers slide together: the spread stays
    // Compared exactly, because a ratio of one must leave the size untouched, without any rounding
    // drift.
    EXPECT_EQ(Cam().orthographicSize(), 20.0f);
    EXPECT_NEAR(Pitch(), 60.0f, 1e-4f);

    Input& input = game.engine().Service<Input>();  // one finger
    input.TouchDown(0, Vec2(500, 900));
    game.Step();
    input.TouchMove(0, Vec2(700, 1100));
    game.Step();
    EXPECT_EQ(Cam().orthographicSize(), 20.0f);
}

}  // namespace
}  // namespace hive

namespace hive {
namespace {

// The island's own rig: pitched 60 degrees, 30 units back from the point it looks at.
const char* kTiltedRig = R"({ "objects": [
  { "name": "Rig", "position": [4, 0, -6], "components": [
      { "type": "CameraZoom", "_cameraToZoom": "Camera", "_sensitivity": 1 } ],
    "children": [ { "name": "Camera", "position": [0, 25.98, -15], "rotation": [60, 0, 0],
      "components": [ { "type": "Camera", "_orthographicSize": 20, "_isMain": true } ] } ] } ] })";

TEST(CameraZoomPivotTest, TheMapPointBetweenTheFingersStaysBetweenThem) {
    struct Case {
        float size, from, to;
        Vec2 centre;
    } cases[] = {
        {20, 100, 110, {300, 600}},   // zoom out and tilt
        {20, 110, 100, {800, 1500}},  // zoom in, no tilt below 18
        {44, 100, 110, {540, 960}},   // the size stays, the pitch follows
        {10, 100, 130, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // A fresh game for each row, since a pinch may move the camera and the next row needs the
        // original view.
        TestGame game;
        ASSERT_TRUE(game.LoadJson(kTiltedRig));
        game.Step();
        Camera& camera = *game.Get<Camera>("Camera");
        camera.SetOrthographicSize(c.size);
        // Taken before any finger is down, with the row's size already set. The view must meet the
        // ground at this pixel, as the result is dereferenced unchecked.
        const Vec3 ground = *CameraZoom::GroundUnder(camera, c.centre);
        Input& input = game.engine().Service<Input>();
        input.TouchDown(0, c.centre - Vec2(c.from / 2, 0));
        input.TouchDown(1, c.centre + Vec2(c.from / 2, 0));
        game.Step();
        input.TouchMove(0, c.centre - Vec2(c.to / 2, 0));
        input.TouchMove(1, c.centre + Vec2(c.to / 2, 0));
        game.Step();
        // Projects the same ground point through the changed camera. It must land back on the
        // pinch centre, within half a pixel.
        const Vec3 now = camera.WorldToScreenPoint(ground);
        EXPECT_NEAR(now.x, c.centre.x, 0.5f);
        EXPECT_NEAR(now.y, c.centre.y, 0.5f);
        // Without this a pinch that did nothing would pass. Size and pitch change in the same
        // direction, so the sum cannot cancel out: the first row goes from 80 to 22 + 66 = 88.
        EXPECT_NE(camera.orthographicSize() + camera.transform().eulerAngles().x, c.size + 60.0f)
            << "it zoomed";
    }
}

}  // namespace
}  // namespace hive
