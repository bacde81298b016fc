/*
 * Checks the camera's mapping between screen pixels and world points, and which camera counts as
 * the main one. Pixels are sent out as rays to the ground and projected back, then compared with
 * the renderer's own projection, so picking and drawing must agree. The tests count on a screen of
 * 1080 by 1920 until one of them resizes it.
 */
#include "platform/camera/camera.h"

#include <gtest/gtest.h>

#include "platform/camera/screen.h"
#include "platform/render/render_frame.h"
#include "support/test_game.h"

namespace hive {
namespace {

// Pitch turns the camera about x, 90 being straight down; size is half the height of the view in
// world units.
std::string CameraScene(float pitch, float size) {
    return Str(R"({"objects": [{"name": "Cam", "position": [3, 20, -4], "rotation": [)", pitch,
               R"(, 0, 0], "components": [{"type": "Camera", "_orthographicSize": )", size, "}]}]}");
}

TEST(Camera, ScreenPointsAndWorldPointsRoundTripAcrossTheView) {
    for (float pitch : {90.0f, 60.0f})
        for (float size : {5.0f, 12.0f}) {
            TestGame game;
            ASSERT_TRUE(game.LoadJson(CameraScene(pitch, size)));
            const Camera* cam = Camera::main();
            ASSERT_NE(cam, nullptr);
            const Transform& t = cam->transform();
            RenderCamera drawn{t.position(), t.rotation(), size, cam->nearClipPlane(), cam->farClipPlane()};
            for (float fx : {0.0f, 0.25f, 0.5f, 0.9f})
                for (float fy : {0.0f, 0.3f, 1.0f}) {
                    const Vec2 px(fx * 1080, fy * 1920);
                    // The ray is followed to y = 0: from height 20 straight down, direction.y is
                    // -1 and the distance 20. The division needs a ray that is not level, which
                    // both pitches ensure.
                    const Ray ray = cam->ScreenPointToRay(px);
                    // The point of the map (y = 0) under that pixel projects back onto it.
                    const Vec3 ground = ray.GetPoint(-ray.origin.y / ray.direction.y);
                    const Vec3 back = cam->WorldToScreenPoint(ground);
                    const std::string what = Str("pitch ", pitch, " size ", size, " at ", px.x, ",", px.y);
                    EXPECT_NEAR(back.x, px.x, 0.05f) << what;
                    EXPECT_NEAR(back.y, px.y, 0.05f) << what;
                    EXPECT_GT(back.z, cam->nearClipPlane()) << what;
                    // The renderer draws it at the same pixel.
                    const Vec2 drawnAt = drawn.WorldToScreen(ground, Vec2(1080, 1920));
                    EXPECT_NEAR(drawnAt.x, px.x, 0.05f) << what;
                    EXPECT_NEAR(drawnAt.y, px.y, 0.05f) << what;
                }
        }
}

TEST(Camera, LookingStraightDownScreenRightIsXAndScreenUpIsZ) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(CameraScene(90, 5)));
    const Camera* cam = Camera::main();
    const float halfWidth = 5.0f * 1080 / 1920;
    // Half the width is 5 * 1080 / 1920 = 2.8125, so the corner lies at x 5.8125, z 1. Its depth
    // is the camera's height, 20.
    const Vec3 topRight = cam->WorldToScreenPoint(Vec3(3 + halfWidth, 0, -4 + 5));
    EXPECT_NEAR(topRight.x, 1080, 0.01f);
    EXPECT_NEAR(topRight.y, 1920, 0.01f);
    EXPECT_NEAR(topRight.z, 20, 0.01f);
    // A settable screen: a landscape window stretches the view sideways.
    game.engine().Service<Screen>().SetSize(1920, 1080);
    // Half the width is now 5 * 1920 / 1080, about 8.89; the size still sets half the height.
    EXPECT_NEAR(cam->WorldToScreenPoint(Vec3(3 + 5.0f * 1920 / 1080, 0, -4)).x, 1920, 0.01f);
}

TEST(Camera, MainIsTheFirstLiveCameraMarkedMainElseTheFirstLive) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({"objects": [
      {"name": "A", "components": [{"type": "Camera"}]},
      {"name": "B", "components": [{"type": "Camera", "_isMain": true}]}]})"));
    // A comes first in the scene, so B can only win by its mark. Below, an inactive object and a
    // disabled component each take a camera out of the running.
    EXPECT_EQ(Camera::main(), game.Get<Camera>("B"));
    game.Find("B")->SetActive(false);
    EXPECT_EQ(Camera::main(), game.Get<Camera>("A"));
    game.Get<Camera>("A")->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace hive
