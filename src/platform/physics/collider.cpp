#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/physics/physics.h"

namespace hive {

HIVE_REGISTER_COMPONENT(BoxCollider);
HIVE_REGISTER_COMPONENT(SphereCollider);

void Collider::OnEnable() {
    Engine::Current().Service<Physics>().Register(this);
}

void Collider::OnDisable() {
    if (Engine* engine = Engine::TryCurrent())
        if (Physics* physics = engine->TryService<Physics>()) physics->Unregister(this);
}

void BoxCollider::Reflect(FieldVisitor& v) {
    v("_center", _center);
    v("_size", _size);
}

void SphereCollider::Reflect(FieldVisitor& v) {
    v("_center", _center);
    v("_radius", _radius);
}

namespace {
constexpr float kParallel = 1e-12f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// When a ray from outside enters the box [-h, h]; nothing if it misses or starts inside.
std::optional<float> EnterBox(const Vec3& o, const Vec3& d, const Vec3& h) {
    float tNear = -kInfinity, tFar = kInfinity;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < kParallel) {
            if (o[i] < -h[i] || o[i] > h[i]) return std::nullopt;
            continue;
        }
        float t1 = (-h[i] - o[i]) / d[i], t2 = (h[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return std::nullopt;
    }
    if (tNear < 0.0f) return std::nullopt;
    return tNear;
}

// When a ray from outside enters a sphere.
std::optional<float> EnterSphere(const Vec3& o, const Vec3& d, const Vec3& c, float r) {
    const Vec3 m = o - c;
    const float b = glm::dot(m, d);
    const float k = glm::dot(m, m) - r * r;
    if (k < 0.0f || (b > 0.0f && k > 0.0f)) return std::nullopt;
    const float disc = b * b - k;
    if (disc < 0.0f) return std::nullopt;
    return std::max(0.0f, -b - std::sqrt(disc));
}

// When a ray from outside enters the round side of an edge of the box: a cylinder of
// radius r along axis i through (cj, ck), as long as the edge.
std::optional<float> EnterEdge(const Vec3& o, const Vec3& d, int i, float cj, float ck, float r, float hi) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const Vec2 m(o[j] - cj, o[k] - ck), dd(d[j], d[k]);
    const float a = glm::dot(dd, dd);
    if (a < kParallel) return std::nullopt;
    const float b = glm::dot(m, dd);
    const float c = glm::dot(m, m) - r * r;
    const float disc = b * b - a * c;
    if (disc < 0.0f) return std::nullopt;
    const float t = (-b - std::sqrt(disc)) / a;
    if (t < 0.0f) return std::nullopt;
    if (std::abs(o[i] + t * d[i]) > hi) return std::nullopt;
    return t;
}

// A sphere of radius r swept against the box [-h, h]: the ray against the box grown by r,
// with rounded edges and corners. That shape is the union of the box grown along each
// axis, a cylinder on each edge and a ball on each corner, and a ray from outside enters a
// union when it enters the first of its parts.
std::optional<float> SweepBox(const Vec3& o, const Vec3& d, const Vec3& h, float r) {
    float best = kInfinity;
    auto keep = [&](std::optional<float> t) {
        if (t && *t < best) best = *t;
    };
    for (int i = 0; i < 3; ++i) {
        Vec3 grown = h;
        grown[i] += r;
        keep(EnterBox(o, d, grown));
    }
    if (r > 0.0f) {
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            for (float sj : {-1.0f, 1.0f})
                for (float sk : {-1.0f, 1.0f}) keep(EnterEdge(o, d, i, sj * h[j], sk * h[k], r, h[i]));
        }
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f}) keep(EnterSphere(o, d, Vec3(sx * h.x, sy * h.y, sz * h.z), r));
    }
    if (best == kInfinity) return std::nullopt;
    return best;
}
}  // namespace

std::optional<RaycastHit> BoxCollider::Cast(const Ray& ray, float radius, float maxDistance) const {
    const Transform& t = transform();
    const Mat4& m = t.localToWorld();
    const Vec3 centre(m * Vec4(_center, 1.0f));
    const Quat q = t.rotation();
    const Vec3 axes[3] = {q * Vec3(1, 0, 0), q * Vec3(0, 1, 0), q * Vec3(0, 0, 1)};
    Vec3 half, o, d;
    for (int i = 0; i < 3; ++i) {
        // The matrix's column lengths are the world scale of each axis, parents included.
        half[i] = glm::length(Vec3(m[i])) * std::abs(_size[i]) * 0.5f;
        o[i] = glm::dot(ray.origin - centre, axes[i]);
        d[i] = glm::dot(ray.direction, axes[i]);
    }
    // Most casts pass far from most boxes: a look at the ball around the box settles those.
    {
        const float reach = glm::length(half) + radius;
        const float b = glm::dot(o, d), c = glm::dot(o, o) - reach * reach;
        if ((c > 0.0f && b > 0.0f) || b * b - c < 0.0f) return std::nullopt;
    }
    if (radius > 0.0f) {
        const Vec3 nearest = glm::clamp(o, -half, half);
        const Vec3 gap = o - nearest;
        if (glm::dot(gap, gap) < radius * radius) return std::nullopt;
    }
    const std::optional<float> hitT = SweepBox(o, d, half, radius);
    if (!hitT || *hitT > maxDistance) return std::nullopt;
    const Vec3 contact = glm::clamp(o + d * *hitT, -half, half);
    RaycastHit hit;
    hit.collider = const_cast<BoxCollider*>(this);
    hit.distance = *hitT;
    hit.point = centre + axes[0] * contact.x + axes[1] * contact.y + axes[2] * contact.z;
    return hit;
}

std::optional<RaycastHit> SphereCollider::Cast(const Ray& ray, float radius, float maxDistance) const {
    const Mat4& m = transform().localToWorld();
    const Vec3 centre(m * Vec4(_center, 1.0f));
    const float scale = std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    const float r = std::abs(_radius) * scale;
    const float reach = r + radius;
    const Vec3 gap = ray.origin - centre;
    if (glm::dot(gap, gap) < reach * reach) return std::nullopt;
    const std::optional<float> hitT = EnterSphere(ray.origin, ray.direction, centre, reach);
    if (!hitT || *hitT > maxDistance) return std::nullopt;
    const Vec3 at = ray.GetPoint(*hitT);
    const Vec3 towards = at - centre;
    const float len = glm::length(towards);
    RaycastHit hit;
    hit.collider = const_cast<SphereCollider*>(this);
    hit.distance = *hitT;
    hit.point = len > 0.0f ? centre + towards * (r / len) : centre;
    return hit;
}

}  // namespace hive
