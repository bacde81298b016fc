#include "presentation/camera_zoom.h"

#include <cmath>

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

    const float k = std::pow(scale, _sensitivity);
    const float size = k * camera->orthographicSize();
    Transform& view = camera->transform();
    const Vec3 euler = view.eulerAngles();
    const float pitch = k * euler.x;
    if (size > kTiltFromSize && pitch > kMinPitch && pitch < kMaxPitch) view.SetEulerAngles(Vec3(pitch, euler.y, euler.z));
    if (size > kMinSize && size < kMaxSize) camera->SetOrthographicSize(size);
}

}  // namespace hive
