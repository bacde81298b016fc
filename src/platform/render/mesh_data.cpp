/*
 * Builds the primitive shapes as vertex and index lists and merges placed copies of them into one.
 * Each maker appends vertices first and then indices counted from the vertex total at that moment,
 * so several pieces can share one MeshData. Vertices are repeated wherever two faces need
 * different normals, and they start out white so that CombineMeshes can tint them by
 * multiplication. Index order carries the winding, so a change to vertex order must be matched in
 * the indices.
 */
#include "platform/render/mesh_data.h"

#include <algorithm>
#include <cmath>

namespace hive {

namespace {

constexpr float kTau = 6.28318530717958647692f;

void AddQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 normal) {
    // a, b, c, d counter-clockwise seen from the side `normal` points to.
    uint32_t base = static_cast<uint32_t>(m.vertices.size());
    for (glm::vec3 p : {a, b, c, d}) m.vertices.push_back({p, normal, glm::vec4(1.0f)});
    // Two triangles that share the diagonal from a to c, which is why four corners make six
    // indices.
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A fan of `segments` triangles around centre, in the plane y = y, facing up or down.
void AddCap(MeshData& m, float radius, float y, int segments, bool facingUp) {
    uint32_t centre = static_cast<uint32_t>(m.vertices.size());
    glm::vec3 normal(0.0f, facingUp ? 1.0f : -1.0f, 0.0f);
    m.vertices.push_back({glm::vec3(0.0f, y, 0.0f), normal, glm::vec4(1.0f)});
    // The rim has one vertex more than it has segments, the last lying on the first, so the
    // triangles below can use a + 1 without wrapping. Four segments give a centre, 5 rim vertices
    // and 4 triangles.
    for (int i = 0; i <= segments; ++i) {
        float a = kTau * static_cast<float>(i) / static_cast<float>(segments);
        m.vertices.push_back(
            {glm::vec3(std::cos(a) * radius, y, std::sin(a) * radius), normal, glm::vec4(1.0f)});
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t a = centre + 1 + static_cast<uint32_t>(i), b = a + 1;
        // Going round by increasing angle from +x towards +z is clockwise seen from above.
        if (facingUp)
            m.indices.insert(m.indices.end(), {centre, b, a});
        else
            m.indices.insert(m.indices.end(), {centre, a, b});
    }
}

int AtLeast(int value, int minimum) {
    return std::max(value, minimum);
}

}  // namespace

// Each face gets its own four corners, 24 in all, because a corner shared by three faces would
// need three normals at once.
MeshData MakeBox(glm::vec3 size) {
    MeshData m;
    glm::vec3 h = size * 0.5f;
    float x = h.x, y = h.y, z = h.z;
    AddQuad(m, {x, -y, z}, {x, -y, -z}, {x, y, -z}, {x, y, z}, {1, 0, 0});
    AddQuad(m, {-x, -y, -z}, {-x, -y, z}, {-x, y, z}, {-x, y, -z}, {-1, 0, 0});
    AddQuad(m, {-x, y, z}, {x, y, z}, {x, y, -z}, {-x, y, -z}, {0, 1, 0});
    AddQuad(m, {-x, -y, -z}, {x, -y, -z}, {x, -y, z}, {-x, -y, z}, {0, -1, 0});
    AddQuad(m, {-x, -y, z}, {x, -y, z}, {x, y, z}, {-x, y, z}, {0, 0, 1});
    AddQuad(m, {x, -y, -z}, {-x, -y, -z}, {-x, y, -z}, {x, y, -z}, {0, 0, -1});
    return m;
}

// A grid of rings + 1 rows by segments + 1 columns, from the top pole to the bottom one. With 16
// segments and 8 rings that is 9 * 17 = 153 vertices. The last column repeats the first, so a quad
// at the seam finds its neighbour at a + 1.
MeshData MakeSphere(float radius, int segments, int rings) {
    segments = AtLeast(segments, 3);
    // With a single ring both pole tests below would hold at once and no triangle would be left.
    rings = AtLeast(rings, 2);
    MeshData m;
    for (int r = 0; r <= rings; ++r) {
        float polar = 0.5f * kTau * static_cast<float>(r) / static_cast<float>(rings);  // 0 at the top
        for (int s = 0; s <= segments; ++s) {
            float a = kTau * static_cast<float>(s) / static_cast<float>(segments);
            glm::vec3 n(std::sin(polar) * std::cos(a), std::cos(polar), std::sin(polar) * std::sin(a));
            m.vertices.push_back({n * radius, n, glm::vec4(1.0f)});
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
            uint32_t b = a + row;  // one ring further down
            // In the top row a and a + 1 both sit on the pole, so this triangle would have no
            // area. The next test does the same for b and b + 1 at the bottom pole.
            if (r != 0) m.indices.insert(m.indices.end(), {a, a + 1, b});
            if (r != rings - 1) m.indices.insert(m.indices.end(), {a + 1, b + 1, b});
        }
    }
    return m;
}

MeshData MakeCylinder(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    MeshData m;
    float h = height * 0.5f;
    for (int i = 0; i < segments; ++i) {
        float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
        // Normals point straight out from the axis. Neighbouring panels repeat the same normal at
        // their common edge, so the side shades as round although it is flat panels.
        glm::vec3 n0(std::cos(a0), 0.0f, std::sin(a0)), n1(std::cos(a1), 0.0f, std::sin(a1));
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back({n0 * radius + glm::vec3(0, -h, 0), n0, glm::vec4(1.0f)});
        m.vertices.push_back({n1 * radius + glm::vec3(0, -h, 0), n1, glm::vec4(1.0f)});
        m.vertices.push_back({n1 * radius + glm::vec3(0, h, 0), n1, glm::vec4(1.0f)});
        m.vertices.push_back({n0 * radius + glm::vec3(0, h, 0), n0, glm::vec4(1.0f)});
        // Going from a0 to a1 is clockwise seen from outside, so the second and third corners are
        // swapped to wind the other way.
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
    }
    // The caps bring their own rim vertices, as their normals point along y and the side's do not.
    AddCap(m, radius, h, segments, true);
    AddCap(m, radius, -h, segments, false);
    return m;
}

MeshData MakeCone(float radius, float height, int segments) {
    segments = AtLeast(segments, 3);
    MeshData m;
    float h = height * 0.5f;
    // The side normal tilts up by the slope; it is the same along each generating line.
    float slope = height > 0.0f ? radius / height : 0.0f;
    for (int i = 0; i < segments; ++i) {
        float a0 = kTau * static_cast<float>(i) / static_cast<float>(segments);
        float a1 = kTau * static_cast<float>(i + 1) / static_cast<float>(segments);
        float am = 0.5f * (a0 + a1);
        // The line from rim to apex runs (-radius, height), and (1, radius / height) is at right
        // angles to it. Radius 0.5 and height 1 give a slope of 0.5 before normalizing.
        auto sideNormal = [&](float a) { return glm::normalize(glm::vec3(std::cos(a), slope, std::sin(a))); };
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        m.vertices.push_back(
            {glm::vec3(std::cos(a0) * radius, -h, std::sin(a0) * radius), sideNormal(a0), glm::vec4(1.0f)});
        m.vertices.push_back(
            {glm::vec3(std::cos(a1) * radius, -h, std::sin(a1) * radius), sideNormal(a1), glm::vec4(1.0f)});
        // The apex has no single normal, so each segment gets its own apex vertex with the normal
        // of its middle angle.
        m.vertices.push_back({glm::vec3(0.0f, h, 0.0f), sideNormal(am), glm::vec4(1.0f)});
        m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
    }
    AddCap(m, radius, -h, segments, false);
    return m;
}

MeshData MakeDisc(float radius, int segments) {
    MeshData m;
    AddCap(m, radius, 0.0f, AtLeast(segments, 3), true);
    return m;
}

MeshData CombineMeshes(const std::vector<MeshPart>& parts) {
    MeshData out;
    for (const MeshPart& part : parts) {
        if (!part.mesh) continue;
        // The inverse transpose keeps normals at right angles to a surface that is stretched
        // unevenly. Under a scale of (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0), still
        // square to the surface direction (1, -1, 0), which becomes (2, -1, 0).
        glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.transform)));
        // A negative determinant, as from a scale of (-1, 1, 1), means the part is mirrored and
        // its triangles would turn inside out. Swapping two indices of each triangle below undoes
        // that.
        bool mirrored = glm::determinant(glm::mat3(part.transform)) < 0.0f;
        // Part indices count from 0, so they are shifted by what is already in out: after a box,
        // the next part starts at 24.
        uint32_t base = static_cast<uint32_t>(out.vertices.size());
        for (const MeshVertex& v : part.mesh->vertices) {
            glm::vec3 n = normalMatrix * v.normal;
            float length = glm::length(n);
            out.vertices.push_back({glm::vec3(part.transform * glm::vec4(v.position, 1.0f)),
                                    length > 0.0f ? n / length : v.normal, v.color * part.color});
        }
        const std::vector<uint32_t>& idx = part.mesh->indices;
        // Stops before an incomplete triple at the end of the list.
        for (size_t i = 0; i + 2 < idx.size(); i += 3) {
            if (mirrored)
                out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 2], base + idx[i + 1]});
            else
                out.indices.insert(out.indices.end(), {base + idx[i], base + idx[i + 1], base + idx[i + 2]});
        }
    }
    return out;
}

}  // namespace hive
