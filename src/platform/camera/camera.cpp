/*
 * Converts between world space and screen pixels for an orthographic view, and picks the camera
 * the game looks through. Cameras join a per-engine list in OnEnable and leave it in OnDisable,
 * and main() searches that list. Both conversions read the transform, the screen size and
 * HalfHeight() on each call, so they undo each other only while none of these changes in between.
 */
#include "platform/camera/camera.h"

#include <algorithm>
#include <vector>

#include "platform/camera/screen.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Camera);

namespace {
// The live cameras in the order they went live, so "the first camera" means the same
// thing on every run.
class CameraList : public EngineService {
  public:
    explicit CameraList(Engine&) {}
    std::vector<Camera*> cameras;
};
// A size of zero or less (or not a number) would put every point at infinity; the renderer
// draws such a camera with size 1, so the projection does the same.
float HalfHeight(float orthographicSize) {
    // Written as "> 0" because a NaN fails the comparison and so also ends up as 1.
    return orthographicSize > 0.0f ? orthographicSize : 1.0f;
}
}  // namespace

void Camera::Reflect(FieldVisitor& v) {
    v("_orthographicSize", _orthographicSize);
    v("_nearClipPlane", _nearClipPlane);
    v("_farClipPlane", _farClipPlane);
    v("_isMain", _isMain);
}

void Camera::OnEnable() {
    Engine::Current().Service<CameraList>().cameras.push_back(this);
}

void Camera::OnDisable() {
    Engine* engine = Engine::TryCurrent();
    CameraList* list = engine ? engine->TryService<CameraList>() : nullptr;
    if (!list) return;
    auto& v = list->cameras;
    // Keeps the remaining cameras in order, so the fallback in main() is still the one live the
    // longest.
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

Camera* Camera::main() {
    Engine* engine = Engine::TryCurrent();
    CameraList* list = engine ? engine->TryService<CameraList>() : nullptr;
    if (!list || list->cameras.empty()) return nullptr;
    for (Camera* c : list->cameras)
        if (c->_isMain) return c;
    return list->cameras.front();
}

float Camera::aspect() const {
    const Vec2 s = Engine::Current().Service<Screen>().size();
    return s.x / s.y;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    const Vec3 d = world - t.position();
    // The dot products with the camera's rotated axes give the offset in camera space, without
    // inverting the rotation.
    const Vec3 local(glm::dot(d, q * Vec3(1, 0, 0)), glm::dot(d, q * Vec3(0, 1, 0)),
                     glm::dot(d, q * Vec3(0, 0, 1)));
    const Vec2 screen = Engine::Current().Service<Screen>().size();
    const float halfHeight = HalfHeight(_orthographicSize);
    const float halfWidth = halfHeight * screen.x / screen.y;
    // With size 5 on a 1080 by 1920 screen, halfWidth is 2.8125: a local.x of 0 lands on pixel 540
    // and 2.8125 on 1080, the right edge.
    const float x = (local.x / halfWidth * 0.5f + 0.5f) * screen.x;
    const float y = (local.y / halfHeight * 0.5f + 0.5f) * screen.y;
    return Vec3(x, y, local.z);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& px) const {
    const Transform& t = transform();
    const Quat q = t.rotation();
    const Vec2 screen = Engine::Current().Service<Screen>().size();
    const float halfHeight = HalfHeight(_orthographicSize);
    const float halfWidth = halfHeight * screen.x / screen.y;
    const float x = (px.x / screen.x * 2.0f - 1.0f) * halfWidth;
    const float y = (px.y / screen.y * 2.0f - 1.0f) * halfHeight;
    return t.position() + q * Vec3(x, y, px.z);
}

Ray Camera::ScreenPointToRay(Vec2 px) const {
    Ray ray;
    ray.origin = ScreenToWorldPoint(Vec3(px, _nearClipPlane));
    // The same for every pixel, since the view is orthographic; only the origin moves.
    ray.direction = glm::normalize(transform().rotation() * Vec3(0, 0, 1));
    return ray;
}

}  // namespace hive
