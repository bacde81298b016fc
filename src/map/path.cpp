/*
 * Measures single legs and whole routes from the nodes' current positions, and owns the shared
 * empty path.
 */
#include "map/path.h"

#include <cmath>

#include "map/vertex.h"

namespace hive {

const Path& EmptyPath() {
    static const Path empty = MakePath({});
    return empty;
}

float NodeDistance(const Vertex& a, const Vertex& b) {
    return PointDistance(a.transform().position(), b.transform().position());
}

float PathDistance(const std::vector<Ref<Vertex>>& path) {
    float distance = 0;
    // RouteCache::MakeRoute also adds legs from the finish back; another order here could round
    // differently and break the match.
    for (size_t i = path.size(); i-- > 1;) {
        const Vertex* to = path[i].get();
        const Vertex* from = path[i - 1].get();
        // A missing middle node loses both its legs: A, gone, C measures 0, not A to C.
        if (!to || !from) continue;
        distance += NodeDistance(*from, *to);
    }
    return distance;
}

}  // namespace hive
