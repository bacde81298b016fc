#pragma once
// Colliders: the shapes that physics queries see. A collider takes part while it is live
// (enabled and its object active in the hierarchy); queries read its transform and fields
// at the moment they run, so a collider moved, resized or switched in a frame is seen by
// the very next query.
#include <optional>

#include "platform/engine.h"
#include "platform/physics/ray.h"

namespace hive {

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};  // where the ray (or the swept sphere) touches the collider's surface
    float distance =
        0.0f;  // along the ray, from its origin to the ray point (the sphere's centre) at the touch
};

class Collider : public Component {
  public:
    static constexpr const char* kTypeName = "Collider";

    void OnEnable() override;
    void OnDisable() override;

    // The first touch of a sphere of `radius` (0: the ray itself) swept from the ray's origin
    // along its unit direction, no further than maxDistance. A shape the sphere already
    // overlaps at the start is not hit: a cast that starts inside a collider passes out of it.
    virtual std::optional<RaycastHit> Cast(const Ray& ray, float radius, float maxDistance) const = 0;
};

// A box: centre and size in the object's local space; it turns and scales with its transform.
class BoxCollider : public Collider {
    HIVE_COMPONENT(BoxCollider)
  public:
    void Reflect(FieldVisitor& v) override;
    std::optional<RaycastHit> Cast(const Ray& ray, float radius, float maxDistance) const override;

    Vec3 center() const { return _center; }
    Vec3 size() const { return _size; }
    void SetCenter(const Vec3& center) { _center = center; }
    void SetSize(const Vec3& size) { _size = size; }

  private:
    Vec3 _center{0.0f};
    Vec3 _size{1.0f};
};

// A sphere: centre in local space; the radius scales with the largest axis of the transform.
class SphereCollider : public Collider {
    HIVE_COMPONENT(SphereCollider)
  public:
    void Reflect(FieldVisitor& v) override;
    std::optional<RaycastHit> Cast(const Ray& ray, float radius, float maxDistance) const override;

    Vec3 center() const { return _center; }
    float radius() const { return _radius; }
    void SetCenter(const Vec3& center) { _center = center; }
    void SetRadius(float radius) { _radius = radius; }

  private:
    Vec3 _center{0.0f};
    float _radius = 0.5f;
};

}  // namespace hive
