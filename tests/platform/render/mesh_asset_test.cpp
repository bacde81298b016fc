#include "platform/render/mesh_asset.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace hive {
namespace {

// How far inside a round part's true surface (a sphere or a cylinder's side round `centre` with
// `radius`) the triangles' edges lie at most: the midpoints of the edges are where they sag most.
float DeepestSag(const MeshData& m, glm::vec3 centre, float radius, bool aroundY) {
    float deepest = 0.0f;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            glm::vec3 a = m.vertices[m.indices[i + e]].position,
                      b = m.vertices[m.indices[i + (e + 1) % 3]].position;
            glm::vec3 mid = 0.5f * (a + b) - centre;
            if (aroundY) mid.y = 0.0f;
            // Only edges along the surface: a cap's spokes run to its centre.
            auto onSurface = [&](glm::vec3 p) {
                p -= centre;
                if (aroundY) p.y = 0.0f;
                return std::abs(glm::length(p) - radius) < 1e-4f;
            };
            if (onSurface(a) && onSurface(b)) deepest = std::max(deepest, radius - glm::length(mid));
        }
    return deepest;
}

TEST(MeshAsset, OutlineErrorBoundsHowFarTheFacetsLieInsideTheTrueShape) {
    MeshAsset ball;  // a sphere one unit in radius, off the origin
    ball._parts = {MeshPrimitive::Sphere};
    ball._positions = {{3, 0, 0}};
    ball._scales = {{2, 2, 2}};
    MeshAsset can;  // a cylinder, upright, half a unit in radius
    can._parts = {MeshPrimitive::Cylinder};
    for (int n : {3, 4, 6, 8, 12, 16}) {
        SCOPED_TRACE(n);
        const float sphereSag = DeepestSag(ball.Build(n), {3, 0, 0}, 1.0f, false);
        EXPECT_LE(sphereSag, ball.OutlineError(n) + 1e-4f) << "a simpler sphere would show more than allowed";
        EXPECT_GE(sphereSag, 0.5f * ball.OutlineError(n)) << "the bound is loose: simpler versions come late";
        const float canSag = DeepestSag(can.Build(n), {0, 0, 0}, 0.5f, true);
        EXPECT_LE(canSag, can.OutlineError(n) + 1e-4f);
        EXPECT_GE(canSag, 0.5f * can.OutlineError(n));
    }
    EXPECT_GT(ball.OutlineError(6), ball.OutlineError(12)) << "fewer facets stray further";
}

TEST(MeshAsset, ItsLargestRoundPartSetsTheErrorAndBoxesHaveNone) {
    MeshAsset boxes;
    boxes._parts = {MeshPrimitive::Box, MeshPrimitive::Box};
    boxes._scales = {{5, 5, 5}};
    EXPECT_EQ(boxes.OutlineError(3), 0.0f);

    MeshAsset bee;  // a long body and a flat wing: the body's longest axis counts
    bee._parts = {MeshPrimitive::Box, MeshPrimitive::Sphere, MeshPrimitive::Sphere};
    bee._scales = {{9, 9, 9}, {0.4f, 0.4f, 0.6f}, {0.3f, 0.04f, 0.2f}};
    EXPECT_FLOAT_EQ(bee.OutlineError(8), 0.3f * PrimitiveOutlineError(MeshPrimitive::Sphere, 8));
    EXPECT_EQ(bee.Build(8).indices.size(), MakePrimitive(MeshPrimitive::Box, 8).indices.size() +
                                               2 * MakePrimitive(MeshPrimitive::Sphere, 8).indices.size());
    EXPECT_EQ(bee.Build().indices.size(), bee.Build(bee._segments).indices.size());
}

TEST(MeshAsset, SmallerPartsGetFewerFacetsWithinTheSameError) {
    MeshAsset bee;  // a body one unit in radius and a head a quarter of it, well apart
    bee._parts = {MeshPrimitive::Sphere, MeshPrimitive::Sphere};
    bee._positions = {{0, 0, 0}, {5, 0, 0}};
    bee._scales = {{2, 2, 2}, {0.5f, 0.5f, 0.5f}};
    for (int n : {6, 8, 12}) {
        SCOPED_TRACE(n);
        const MeshData within = bee.BuildWithin(n);
        EXPECT_LT(within.indices.size(), bee.Build(n).indices.size());
        MeshData body, head;  // the two parts apart again
        for (size_t i = 0; i + 2 < within.indices.size(); i += 3) {
            MeshData& part = within.vertices[within.indices[i]].position.x < 2.5f ? body : head;
            for (int k = 0; k < 3; ++k) {
                part.indices.push_back(static_cast<uint32_t>(part.vertices.size()));
                part.vertices.push_back(within.vertices[within.indices[i + static_cast<size_t>(k)]]);
            }
        }
        EXPECT_LE(DeepestSag(body, {0, 0, 0}, 1.0f, false), bee.OutlineError(n) + 1e-4f);
        EXPECT_LE(DeepestSag(head, {5, 0, 0}, 0.25f, false), bee.OutlineError(n) + 1e-4f);
    }
}

}  // namespace
}  // namespace hive
