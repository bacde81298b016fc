/*
 * Builds a ribbon in three passes: filter the points, work out one sideways offset per kept point,
 * then emit two triangles per segment. Neighbouring segments share the offset at their common
 * point, so the band has no gaps at joins. The point and offset buffers are thread-local and keep
 * their capacity between calls, so each call must reset them before use.
 */
#include "platform/render/ribbon_geometry.h"

#include <algorithm>
#include <cmath>

namespace hive {

namespace {
constexpr float kMinSegment = 1e-5f;
constexpr float kMiterLimit = 3.0f;  // a join is at most this many half-widths long

glm::vec3 SafeNormalize(glm::vec3 v, glm::vec3 fallback) {
    float l = glm::length(v);
    return l > 1e-8f && std::isfinite(l) ? v / l : fallback;
}
}  // namespace

void BuildRibbonTriangles(const Ribbon& ribbon, const glm::vec3* points, glm::vec3 cameraForward,
                          std::vector<ColorVertex>& out) {
    if (!points || ribbon.pointCount < 2 || !(ribbon.width > 0.0f)) return;
    // Drop repeated points: they have no direction to offset along.
    thread_local std::vector<glm::vec3> p;
    p.clear();
    for (uint32_t i = 0; i < ribbon.pointCount; ++i) {
        glm::vec3 q = points[i];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) continue;
        // Measured from the last kept point, so tiny steps add up until they count. Kept
        // neighbours therefore differ, which the normalize calls below rely on.
        if (p.empty() || glm::length(q - p.back()) > kMinSegment) p.push_back(q);
    }
    if (p.size() < 2) return;

    // A zero camera direction falls back to down, which negates to up, the same as a flat ribbon.
    glm::vec3 normal = ribbon.facing == RibbonFacing::Up ? glm::vec3(0.0f, 1.0f, 0.0f)
                                                         : -SafeNormalize(cameraForward, glm::vec3(0, -1, 0));
    float half = 0.5f * ribbon.width;
    auto sideOf = [&](glm::vec3 dir) {
        // A segment running along the normal has no side; any perpendicular will do.
        glm::vec3 s = glm::cross(dir, normal);
        if (glm::length(s) < 1e-6f) s = glm::cross(dir, glm::vec3(1.0f, 0.0f, 0.0f));
        if (glm::length(s) < 1e-6f) s = glm::cross(dir, glm::vec3(0.0f, 0.0f, 1.0f));
        return glm::normalize(s);
    };

    // Offsets of the two edge points at every polyline point.
    thread_local std::vector<glm::vec3> offsets;
    offsets.assign(p.size(), glm::vec3(0.0f));
    for (size_t i = 0; i < p.size(); ++i) {
        glm::vec3 in = i > 0 ? glm::normalize(p[i] - p[i - 1]) : glm::normalize(p[1] - p[0]);
        glm::vec3 outDir = i + 1 < p.size() ? glm::normalize(p[i + 1] - p[i]) : in;
        glm::vec3 sideIn = sideOf(in);
        glm::vec3 miter = SafeNormalize(sideIn + sideOf(outDir), sideIn);
        float cosHalf = glm::dot(miter, sideIn);
        // Dividing by the cosine keeps the band's width through a bend: a 90 degree turn gives
        // 0.707, so 1.41 half-widths. Below 1/3 the limit holds it at 3.
        float length = half / std::max(cosHalf, 1.0f / kMiterLimit);
        offsets[i] = miter * length;
    }
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        glm::vec3 a0 = p[i] - offsets[i], a1 = p[i] + offsets[i];
        glm::vec3 b0 = p[i + 1] - offsets[i + 1], b1 = p[i + 1] + offsets[i + 1];
        for (glm::vec3 v : {a0, b0, b1, a0, b1, a1}) out.push_back(ColorVertex{v, ribbon.color});
    }
}

}  // namespace hive
