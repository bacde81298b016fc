#pragma once
// Turns a polyline into the triangles of a flat band. Joins are mitred (with a limit,
// so a sharp turn does not spike out), repeated points are skipped, and the band lies
// flat on the map or turns to the camera. CPU only, so the shape can be tested directly.
#include <glm/glm.hpp>
#include <vector>

#include "platform/render/render_frame.h"

namespace hive {

struct ColorVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
};

// Appends 6 vertices (two triangles) per drawn segment of `ribbon` to `out`.
void BuildRibbonTriangles(const Ribbon& ribbon, const glm::vec3* points, glm::vec3 cameraForward,
                          std::vector<ColorVertex>& out);

}  // namespace hive
