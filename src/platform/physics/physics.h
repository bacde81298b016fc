#pragma once
// Physics: queries against the live colliders of the scene. There is no simulation; a
// query tests every live collider where it stands right now (islands hold a few hundred
// colliders, and a frame makes a handful of queries).
#include <limits>
#include <optional>
#include <vector>

#include "platform/physics/collider.h"

namespace hive {

inline constexpr float kNoDistanceLimit = std::numeric_limits<float>::infinity();

class Physics : public EngineService {
  public:
    explicit Physics(Engine&) {}

    // The nearest collider along the ray (its direction need not be unit length; a zero
    // direction hits nothing). Of equal distances the collider that went live first wins.
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kNoDistanceLimit) const;
    // The nearest collider touched by a sphere of `radius` swept along the ray.
    std::optional<RaycastHit> SphereCast(const Ray& ray, float radius,
                                         float maxDistance = kNoDistanceLimit) const;

    size_t colliderCount() const { return _colliders.size(); }

    void Register(Collider* collider);
    void Unregister(Collider* collider);

  private:
    std::vector<Collider*> _colliders;  // live, in the order they went live
};

}  // namespace hive
