/*
 * Checks generated primitive meshes and their merging into one mesh. Two helpers do the geometry:
 * one counts triangles that wind the wrong way, the other measures the size along each axis. Both
 * tests use them, first on single shapes and then on a combination that includes a mirrored part.
 */
#include "platform/render/mesh_data.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <string>

namespace hive {
namespace {

// Every triangle must wind counter-clockwise seen from outside: its geometric normal
// points along its vertices' normals. A flipped face disappears under back-face culling.
void ExpectOutwardWinding(const MeshData& m, const std::string& name) {
    ASSERT_EQ(m.indices.size() % 3, 0u) << name;
    int wrong = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
        // The checked access throws on an index beyond the vertex list instead of reading stray
        // memory.
        const MeshVertex &a = m.vertices.at(m.indices[i]), &b = m.vertices.at(m.indices[i + 1]),
                         &c = m.vertices.at(m.indices[i + 2]);
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle with no area gives a zero cross product, so it counts as wrong too.
        if (glm::dot(face, a.normal + b.normal + c.normal) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << name << ": triangles facing inwards";
}

// Measures the box around the vertices. The starting bounds are inverted, so the mesh needs at
// least one vertex for a meaningful result.
glm::vec3 Extent(const MeshData& m) {
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    return hi - lo;
}

TEST(MeshData, PrimitivesFaceOutwardsAndHaveTheirSize) {
    struct Case {
        const char* name;
        MeshData mesh;
        glm::vec3 extent;
    } cases[] = {
        {"box", MakeBox({2, 1, 3}), {2, 1, 3}},
        {"sphere", MakeSphere(0.5f, 16, 8), {1, 1, 1}},
        {"cylinder", MakeCylinder(0.5f, 2.0f, 16), {1, 2, 1}},
        {"cone", MakeCone(0.5f, 1.5f, 16), {1, 1.5f, 1}},
        {"disc", MakeDisc(1.0f, 24), {2, 0, 2}},
        {"coarse sphere", MakeSphere(1.0f, 1, 1), {1.5f, 2, 1.7320508f}},  // raised to the minimum detail
    };
    for (const Case& c : cases) {
        ExpectOutwardWinding(c.mesh, c.name);
        glm::vec3 e = Extent(c.mesh);
        EXPECT_NEAR(e.x, c.extent.x, 0.05f) << c.name;
        EXPECT_NEAR(e.y, c.extent.y, 0.05f) << c.name;
        EXPECT_NEAR(e.z, c.extent.z, 0.05f) << c.name;
        for (const MeshVertex& v : c.mesh.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f) << c.name;
    }
}

TEST(MeshData, CombiningMovesColoursAndKeepsWindingUnderMirrorsAndScale) {
    MeshData box = MakeBox(), cone = MakeCone();
    // The scale applies first, then the move, so y becomes 3y + 2. The negative x scale mirrors
    // the cone, which reverses its triangles unless combining swaps their order.
    glm::mat4 mirrored = glm::scale(glm::translate(glm::mat4(1.0f), {0, 2, 0}), {-1, 3, 1});
    MeshData combined = CombineMeshes({{&box, glm::mat4(1.0f), {1, 0, 0, 1}},
                                       {nullptr, glm::mat4(1.0f), {1, 1, 1, 1}},
                                       {&cone, mirrored, {0, 0, 1, 0.5f}}});
    // The sums leave no room for the null entry, which has to be skipped.
    ASSERT_EQ(combined.vertices.size(), box.vertices.size() + cone.vertices.size());
    ASSERT_EQ(combined.indices.size(), box.indices.size() + cone.indices.size());
    ExpectOutwardWinding(combined, "combined");
    EXPECT_EQ(combined.vertices.front().color, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(combined.vertices.back().color, glm::vec4(0, 0, 1, 0.5f));
    // The cone went up by 2 and was stretched to 3 units tall.
    glm::vec3 e = Extent(combined);
    // The box reaches down to -0.5 and the cone's tip up to 0.5 * 3 + 2 = 3.5, which makes 4 in
    // all.
    EXPECT_NEAR(e.y, 2.0f + 1.5f + 0.5f, 1e-4f);
}

}  // namespace
}  // namespace hive
