#pragma once
// DragCamera: pans its object (the camera rig) so that the map follows the fingers. Each
// frame the centre of the fingers that pass its filter is cast onto the map's plane
// (y = planeHeight) now and where it was last frame, and the rig moves by the difference
// times the sensitivity: at 1 the world point that was grabbed stays under the finger.
// Disabled, it does not pan. The camera is the one named, or the main camera.
#include "platform/camera/camera.h"
#include "platform/input/finger_filter.h"

namespace hive {

class DragCamera : public Component {
    HIVE_COMPONENT(DragCamera)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnCreate() override { Use.UpdateRequiredSelectable(&gameObject()); }
    void Update() override;

    float sensitivity() const { return _sensitivity; }
    void SetSensitivity(float sensitivity) { _sensitivity = sensitivity; }
    float planeHeight() const { return _planeHeight; }
    void SetPlaneHeight(float height) { _planeHeight = height; }
    Camera* camera() const;

    // Fingers that began on the UI do not pan.
    FingerFilter Use{true};

  private:
    Ref<Camera> _camera;
    float _sensitivity = 1.0f;
    float _planeHeight = 0.0f;
};

}  // namespace hive
