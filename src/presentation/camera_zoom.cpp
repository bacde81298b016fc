#include "presentation/camera_zoom.h"

#include <cmath>

#include "platform/input/touch_fingers.h"

namespace hive {

HIVE_REGISTER_COMPONENT(CameraZoom);

void CameraZoom::Reflect(FieldVisitor& v) {
    v("_cameraToZoom", _cameraToZoom);
    v("_sensitivity", _sensitivity);
    Use.Reflect(v);
}

void CameraZoom::Update() {
    const std::vector<const Finger*> fingers = Use.GetFingers();
    const float scale = PinchScale(fingers);
    if (scale == 1.0f) return;
    Camera* camera = _cameraToZoom.get();
    if (!camera) return;

    // The map point between the fingers before the change stays between them after it: the rig
    // moves by whatever the new size and pitch would have slid it.
    const Vec2 centre = ScreenCenter(fingers);
    const std::optional<Vec3> before = GroundUnder(*camera, centre);

    const float k = std::pow(scale, _sensitivity);
    const float size = k * camera->orthographicSize();
    Transform& view = camera->transform();
    const Vec3 euler = view.eulerAngles();
    const float pitch = k * euler.x;
    if (size > kTiltFromSize && pitch > kMinPitch && pitch < kMaxPitch)
        view.SetEulerAngles(Vec3(pitch, euler.y, euler.z));
    if (size > kMinSize && size < kMaxSize) camera->SetOrthographicSize(size);

    const std::optional<Vec3> after = GroundUnder(*camera, centre);
    if (before && after) {
        const Vec3 slide = *before - *after;
        transform().SetPosition(transform().position() + Vec3(slide.x, 0.0f, slide.z));
    }
}

std::optional<Vec3> CameraZoom::GroundUnder(const Camera& camera, Vec2 screenPoint) {
    const Ray ray = camera.ScreenPointToRay(screenPoint);
    // The map lies in the plane y = 0; a view along it finds no point there.
    if (!(std::fabs(ray.direction.y) > 1e-4f)) return std::nullopt;
    const float t = -ray.origin.y / ray.direction.y;
    if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
    return ray.origin + t * ray.direction;
}

}  // namespace hive
