/*
 * Checks, without drawing, the plain data a frame is made of: the camera's mapping from world to
 * screen pixels, its projection under unusable settings, and the lists that Clear empties for
 * reuse.
 */
#include "platform/render/render_frame.h"

#include <gtest/gtest.h>

#include "support/render_fixture.h"

namespace hive {
namespace {

TEST(RenderCamera, LooksDownWithPlusXRightAndPlusZUpAndSizeIsHalfTheHeight) {
    RenderCamera camera;
    camera.rotation = test::EulerDegrees(90, 0, 0);
    camera.position = {10, 30, -4};
    camera.orthographicSize = 5;
    glm::vec2 screen(400, 800);  // 80 px per world unit
    glm::vec3 forward = camera.Forward();
    EXPECT_NEAR(forward.y, -1.0f, 1e-5f);
    // The point lies 30 units below the camera; looking straight down without perspective, that
    // depth does not shift it on the screen.
    glm::vec2 centre = camera.WorldToScreen({10, 0, -4}, screen);
    EXPECT_NEAR(centre.x, 200, 1e-3);
    EXPECT_NEAR(centre.y, 400, 1e-3);
    glm::vec2 right = camera.WorldToScreen({11, 0, -4}, screen),
              up = camera.WorldToScreen({10, 0, -3}, screen);
    EXPECT_NEAR(right.x - centre.x, 80, 1e-3);
    EXPECT_NEAR(right.y, centre.y, 1e-3);
    EXPECT_NEAR(up.y - centre.y, 80, 1e-3);
    // z = 1 is 5 units above the centre at z = -4, so y = 400 + 5 * 80 = 800.
    EXPECT_NEAR(camera.WorldToScreen({10, 0, 1}, screen).y, 800, 1e-3)
        << "size units above the centre is the top";
}

TEST(RenderCamera, DegenerateSettingsStillGiveAFiniteProjection) {
    RenderCamera camera;
    camera.orthographicSize = 0;
    camera.nearClip = 5;
    camera.farClip = 1;
    // Aspect 0 and size 0 give a view without width or height, which a plain division would turn
    // into infinities.
    glm::mat4 p = camera.Projection(0.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
}

TEST(RenderFrame, ClearKeepsStorageAndResetsThePostProcess) {
    RenderFrame frame;
    for (int i = 0; i < 100; ++i) frame.AddMesh(static_cast<MeshId>(1), glm::mat4(1.0f), Material{});
    frame.AddRibbon({{0, 0, 0}, {1, 0, 0}}, 0.1f, glm::vec4(1));
    frame.AddRibbon({{0, 0, 0}}, 0.1f, glm::vec4(1));  // one point is no line
    frame.post.active = true;
    EXPECT_EQ(frame.ribbons.size(), 1u);
    size_t capacity = frame.meshes.capacity();
    frame.Clear();
    EXPECT_TRUE(frame.meshes.empty());
    EXPECT_TRUE(frame.ribbonPoints.empty());
    EXPECT_EQ(frame.meshes.capacity(), capacity);
    EXPECT_FALSE(frame.post.active);
}

}  // namespace
}  // namespace hive
