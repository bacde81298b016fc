/*
 * Moves the object by the gap between two plane hits, both cast from the camera as it stands
 * before the move, so that finger motion alone enters the difference.
 */
#include "platform/input/drag_camera.h"

#include <cmath>

namespace hive {

HIVE_REGISTER_COMPONENT(DragCamera);

void DragCamera::Reflect(FieldVisitor& v) {
    v("_camera", _camera);
    v("_sensitivity", _sensitivity);
    v("_planeHeight", _planeHeight);
    Use.Reflect(v);
}

Camera* DragCamera::camera() const {
    if (Camera* c = _camera.get()) return c;
    return Camera::main();
}

namespace {
bool OnPlane(const Camera& camera, Vec2 px, float height, Vec3& out) {
    const Ray ray = camera.ScreenPointToRay(px);
    // A camera looking along the plane sees no point of it.
    if (std::abs(ray.direction.y) < 1e-6f) return false;
    // Solves origin.y + t * direction.y = height for t: from y 10 with direction.y -0.5 and height
    // 0, t is 20.
    out = ray.GetPoint((height - ray.origin.y) / ray.direction.y);
    return true;
}
}  // namespace

void DragCamera::Update() {
    const std::vector<const Finger*> fingers = Use.GetFingers();
    if (fingers.empty()) return;
    const Camera* cam = camera();
    if (!cam) return;
    const Vec2 last = LastScreenCenter(fingers), now = ScreenCenter(fingers);
    if (last == now) return;
    Vec3 grabbed, under;
    if (!OnPlane(*cam, last, _planeHeight, grabbed) || !OnPlane(*cam, now, _planeHeight, under)) return;
    // The old hit minus the new one: a finger dragging from x 3 to x 5 on the plane moves the rig
    // by -2.
    transform().SetPosition(transform().position() + (grabbed - under) * _sensitivity);
}

}  // namespace hive
