#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "platform/ref.h"
#include "platform/types.h"

namespace hive {

class Vertex;

// A route over connections, start node first and end node last; empty when there is none.
//
// Paths are shared, never copied: a hive hands one path object to all its bees, and a bee tells a
// new route from the one it is flying by comparing the objects (`path == _currentPath`), not their
// contents. So a path is an immutable list behind a shared pointer. The island graph never returns
// null; treat a null path like an empty one anyway.
using Path = std::shared_ptr<const std::vector<Ref<Vertex>>>;

inline Path MakePath(std::vector<Ref<Vertex>> vertexes) {
    return std::make_shared<const std::vector<Ref<Vertex>>>(std::move(vertexes));
}

inline bool IsEmptyPath(const Path& path) {
    return !path || path->empty();
}

}  // namespace hive

namespace hive {

// The one empty path, shared: "no route" is never handed to a bee, so nobody compares it.
const Path& EmptyPath();

// Straight-line distance between the positions of two nodes' scene objects, in 32-bit floats. Weights,
// prices and path lengths all measure with this, so they agree to the last bit.
float NodeDistance(const Vertex& a, const Vertex& b);
inline float PointDistance(const Vec3& a, const Vec3& b) {
    const Vec3 d = b - a;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Sum of the straight-line distances between consecutive nodes, added from the last pair backwards
// in 32-bit floats; 0 for fewer than two nodes. A node that no longer exists adds nothing.
float PathDistance(const std::vector<Ref<Vertex>>& path);

}  // namespace hive
