#include "presentation/camera_start_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/camera/screen.h"

namespace hive {

HIVE_REGISTER_COMPONENT(CameraStartView);

void CameraStartView::Frame() {
    Camera* camera = _camera.get();
    if (!camera) return;
    const Screen& screen = Engine::Current().Service<Screen>();
    const float width = static_cast<float>(screen.width());
    const float height = static_cast<float>(screen.height());
    const float scale = _hud ? _hud->scaleFactor() : 1.0f;
    const float top = height - _hudTop * scale;
    const float bottom = _margin * scale;
    const float side = _margin * scale;
    if (!(top - bottom > 1.0f) || !(width - 2 * side > 1.0f)) return;

    // Where the padded targets fall now, in pixels from the screen's centre. An orthographic
    // view maps the map linearly: a new size scales these about the centre, a move of the rig
    // shifts them.
    float xMin = std::numeric_limits<float>::max(), xMax = -xMin, yMin = xMin, yMax = -xMin;
    bool any = false;
    const Vec3 centre(width * 0.5f, height * 0.5f, 0.0f);
    for (const Ref<GameObject>& target : _targets) {
        const GameObject* object = target.get();
        if (!object) continue;
        const Vec3 p = object->transform().position();
        for (const Vec3& offset : {Vec3(-_padding, 0, 0), Vec3(_padding, 0, 0), Vec3(0, 0, -_padding),
                                   Vec3(0, 0, _padding), Vec3(0, _height, 0)}) {
            const Vec3 d = camera->WorldToScreenPoint(p + offset) - centre;
            xMin = std::min(xMin, d.x);
            xMax = std::max(xMax, d.x);
            yMin = std::min(yMin, d.y);
            yMax = std::max(yMax, d.y);
            any = true;
        }
    }
    if (!any) return;

    const float size0 = camera->orthographicSize();
    const float need = std::max((xMax - xMin) / (width - 2 * side), (yMax - yMin) / (top - bottom));
    const float size = std::max(size0, size0 * need);
    const float shrink = size0 / size;
    camera->SetOrthographicSize(size);

    // Move the view only as far as it takes to bring the box inside the free part of the
    // screen, so that the scene's own composition stands wherever it already fits.
    auto shiftInto = [](float lo, float hi, float freeLo, float freeHi) {
        if (hi - lo > freeHi - freeLo) return (freeLo + freeHi) * 0.5f - (lo + hi) * 0.5f;
        if (lo < freeLo) return freeLo - lo;
        if (hi > freeHi) return freeHi - hi;
        return 0.0f;
    };
    const float dx = shiftInto(xMin * shrink, xMax * shrink, side - centre.x, width - side - centre.x);
    const float dy = shiftInto(yMin * shrink, yMax * shrink, bottom - centre.y, top - centre.y);
    const float unitsPerPixel = 2.0f * size / height;
    const Transform& view = camera->transform();
    Vec3 ground = view.up();
    ground.y = 0.0f;
    const float along = std::sqrt(ground.x * ground.x + ground.z * ground.z);
    const Vec3 right = view.right();
    Vec3 move = -dx * unitsPerPixel * Vec3(right.x, 0.0f, right.z);
    if (along > 1e-4f) {
        const Vec3 g = ground / along;
        const float lift = glm::dot(g, view.up());  // how much a step along the ground moves up the screen
        if (lift > 1e-4f) move += (-dy * unitsPerPixel / lift) * g;
    }
    transform().SetPosition(transform().position() + move);
}

}  // namespace hive
