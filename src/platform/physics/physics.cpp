/*
 * Keeps the list of live colliders and answers a cast by asking them in turn for their touch and
 * keeping the nearest. A ray goes through as a sphere of radius 0, so both queries share one path.
 */
#include "platform/physics/physics.h"

#include <algorithm>
#include <cmath>

namespace hive {

void Physics::Register(Collider* collider) {
    if (std::find(_colliders.begin(), _colliders.end(), collider) == _colliders.end())
        _colliders.push_back(collider);
}

void Physics::Unregister(Collider* collider) {
    // The rest keep their order, on which the tie rule in SphereCast depends.
    _colliders.erase(std::remove(_colliders.begin(), _colliders.end(), collider), _colliders.end());
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance) const {
    return SphereCast(ray, 0.0f, maxDistance);
}

std::optional<RaycastHit> Physics::SphereCast(const Ray& ray, float radius, float maxDistance) const {
    const float length = glm::length(ray.direction);
    // A broken query (no direction, a negative or NaN limit, a NaN radius) finds nothing.
    if (!(length > 0.0f) || !std::isfinite(length) || !(maxDistance >= 0.0f) || std::isnan(radius))
        return std::nullopt;
    // Cast measures along a unit direction: (0, 0, 5) becomes (0, 0, 1).
    Ray unit{ray.origin, ray.direction / length};
    const float r = std::max(0.0f, radius);
    std::optional<RaycastHit> best;
    for (const Collider* c : _colliders) {
        std::optional<RaycastHit> hit = c->Cast(unit, r, maxDistance);
        if (hit && (!best || hit->distance < best->distance)) best = hit;
    }
    return best;
}

}  // namespace hive
