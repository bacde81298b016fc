#include "presentation/camera_island_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/screen.h"

namespace hive {

HIVE_REGISTER_COMPONENT(CameraIslandFit);

void CameraIslandFit::Start() {
    if (const Camera* camera = _camera.get()) _startSize = camera->orthographicSize();
}

bool CameraIslandFit::Footprint(const Camera& camera, Box& out) const {
    const Screen& screen = Engine::Current().Service<Screen>();
    const float width = static_cast<float>(screen.width());
    const float height = static_cast<float>(screen.height());
    const float scale = _hud ? _hud->scaleFactor() : 1.0f;
    const float top = std::max(1.0f, height - _hudTop * scale);
    out = Box{1e30f, -1e30f, 1e30f, -1e30f};
    for (const Vec2 corner : {Vec2(0, 0), Vec2(width, 0), Vec2(0, top), Vec2(width, top)}) {
        const Ray ray = camera.ScreenPointToRay(corner);
        if (!(std::fabs(ray.direction.y) > 1e-4f)) return false;
        const Vec3 p = ray.GetPoint(-ray.origin.y / ray.direction.y);
        if (!std::isfinite(p.x) || !std::isfinite(p.z)) return false;
        out.xMin = std::min(out.xMin, p.x);
        out.xMax = std::max(out.xMax, p.x);
        out.zMin = std::min(out.zMin, p.z);
        out.zMax = std::max(out.zMax, p.z);
    }
    return true;
}

void CameraIslandFit::Fit() {
    Camera* camera = _camera.get();
    const BoxCollider* island = _island.get();
    if (!camera || !island) return;
    const Transform& t = island->transform();
    const Vec3 centre = t.TransformPoint(island->center());
    const Vec3 half = 0.5f * island->size() * t.lossyScale();
    const Box land{centre.x - std::fabs(half.x) - _sea, centre.x + std::fabs(half.x) + _sea,
                   centre.z - std::fabs(half.z) - _sea, centre.z + std::fabs(half.z) + _sea};

    Box view;
    if (!Footprint(*camera, view)) return;
    // An orthographic footprint grows with the size: shrink it until the island covers the view
    // on both axes, but never below the start view's size.
    const float fit = std::min((land.xMax - land.xMin) / (view.xMax - view.xMin),
                               (land.zMax - land.zMin) / (view.zMax - view.zMin));
    const float size = camera->orthographicSize();
    const float cap = std::max(size * fit, _startSize);
    if (std::isfinite(cap) && size > cap) {
        camera->SetOrthographicSize(cap);
        if (!Footprint(*camera, view)) return;
    }

    auto shift = [](float lo, float hi, float landLo, float landHi) {
        if (hi - lo >= landHi - landLo) return (landLo + landHi) * 0.5f - (lo + hi) * 0.5f;
        if (lo < landLo) return landLo - lo;
        if (hi > landHi) return landHi - hi;
        return 0.0f;
    };
    const float dx = shift(view.xMin, view.xMax, land.xMin, land.xMax);
    const float dz = shift(view.zMin, view.zMax, land.zMin, land.zMax);
    if (dx != 0.0f || dz != 0.0f) transform().SetPosition(transform().position() + Vec3(dx, 0.0f, dz));
}

}  // namespace hive
