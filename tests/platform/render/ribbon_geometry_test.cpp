/*
 * Checks the triangles built for ribbons of a given width along a line of points. Build records
 * one ribbon in a RenderFrame, then turns it into vertices with BuildRibbonTriangles, and the
 * tests read the positions back. They pin down width, mitred corners, input that yields nothing,
 * and the facing towards the camera.
 */
#include "platform/render/ribbon_geometry.h"

#include <gtest/gtest.h>

namespace hive {
namespace {

std::vector<ColorVertex> Build(const std::vector<glm::vec3>& points, float width,
                               RibbonFacing facing = RibbonFacing::Up, glm::vec3 forward = {0, -1, 0}) {
    // An input that records no ribbon leaves frame.ribbons empty, so ribbons[0] must not be read
    // and the result stays empty.
    RenderFrame frame;
    frame.AddRibbon(points, width, glm::vec4(1), facing);
    std::vector<ColorVertex> out;
    if (!frame.ribbons.empty())
        BuildRibbonTriangles(frame.ribbons[0], frame.ribbonPoints.data(), forward, out);
    return out;
}

TEST(RibbonGeometry, AStraightRibbonLiesFlatWithItsWidth) {
    std::vector<ColorVertex> v = Build({{0, 0.1f, 0}, {5, 0.1f, 0}}, 0.4f);
    ASSERT_EQ(v.size(), 6u);
    // Width 0.4 is split evenly about the line, so vertices lie at z = +0.2 or -0.2 while y keeps
    // the height of the points.
    for (const ColorVertex& c : v) {
        EXPECT_FLOAT_EQ(c.position.y, 0.1f);
        EXPECT_NEAR(std::abs(c.position.z), 0.2f, 1e-5f);
    }
}

TEST(RibbonGeometry, CornersAreMitredWithinALimit) {
    // A right angle: the join point sits sqrt(2) half-widths from the corner.
    std::vector<ColorVertex> v = Build({{0, 0, 0}, {2, 0, 0}, {2, 0, 2}}, 0.2f);
    // Two segments of two triangles each, with no extra triangles for the join.
    ASSERT_EQ(v.size(), 12u);
    float farthest = 0;
    for (const ColorVertex& c : v) {
        float d = glm::length(c.position - glm::vec3(2, 0, 0));
        // The far ends are about 2 from the corner, so the 0.5 cutoff leaves just the join's
        // vertices: 0.1 * 1.414 = 0.141.
        if (d < 0.5f) farthest = std::max(farthest, d);
    }
    EXPECT_NEAR(farthest, 0.1f * std::sqrt(2.0f), 1e-4f);
    // Turning back on itself must not throw a spike across the map.
    std::vector<ColorVertex> hairpin = Build({{0, 0, 0}, {2, 0, 0}, {0, 0, 0.01f}}, 0.2f);
    for (const ColorVertex& c : hairpin) EXPECT_LT(glm::length(c.position), 2.0f + 0.1f * 3.0f + 1e-3f);
}

TEST(RibbonGeometry, RepeatedAndBrokenPointsAreSkipped) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    // Dropping the repeats and the NaN point leaves (0,0,0) and (1,0,0), one segment of six
    // vertices.
    EXPECT_EQ(Build({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {nan, 0, 0}}, 0.2f).size(), 6u);
    EXPECT_TRUE(Build({{1, 0, 1}, {1, 0, 1}}, 0.2f).empty());
    EXPECT_TRUE(Build({{0, 0, 0}, {1, 0, 0}}, 0.0f).empty());
    EXPECT_TRUE(Build({{0, 0, 0}}, 0.3f).empty());
    // A vertical segment on an up-facing ribbon still gets a width.
    std::vector<ColorVertex> v = Build({{0, 0, 0}, {0, 3, 0}}, 0.2f);
    ASSERT_EQ(v.size(), 6u);
    // The first and last vertices are opposite edges of the same end, so their distance is the
    // width and not the length of 3.
    EXPECT_NEAR(glm::length(v[0].position - v[5].position), 0.2f, 1e-5f);
}

TEST(RibbonGeometry, CameraFacingRibbonsTurnTheirFaceToTheCamera) {
    glm::vec3 forward = glm::normalize(glm::vec3(0, -1, 1));
    std::vector<ColorVertex> v = Build({{0, 0, 0}, {4, 0, 0}}, 0.5f, RibbonFacing::Camera, forward);
    ASSERT_EQ(v.size(), 6u);
    glm::vec3 face = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
    // The absolute value accepts either winding; what matters is that the face's normal runs along
    // the view direction.
    EXPECT_NEAR(std::abs(glm::dot(glm::normalize(face), forward)), 1.0f, 1e-4f);
}

}  // namespace
}  // namespace hive
