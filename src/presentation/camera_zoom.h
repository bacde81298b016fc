#pragma once
// CameraZoom: a two-finger pinch changes the camera's orthographic size, and while the view
// is zoomed out it tilts the camera's pitch with it. Each frame's pinch factor, raised to the
// sensitivity, scales both; the size is taken only strictly between 3 and 45, and the pitch
// only while the new size is above 18 and the new pitch strictly between 50 and 90 degrees.
// The two limits are independent. The map point between the fingers stays where it is on the
// screen: the rig (this component's object) moves to keep it there. The tutorial switches the
// whole component on and off.
#include <optional>

#include "platform/camera/camera.h"
#include "platform/engine.h"
#include "platform/input/finger_filter.h"

namespace hive {

class CameraZoom : public Component {
    HIVE_COMPONENT(CameraZoom)
  public:
    static constexpr float kMinSize = 3.0f;
    static constexpr float kMaxSize = 45.0f;
    static constexpr float kTiltFromSize = 18.0f;
    static constexpr float kMinPitch = 50.0f;
    static constexpr float kMaxPitch = 90.0f;

    void Reflect(FieldVisitor& v) override;
    void OnCreate() override { Use.UpdateRequiredSelectable(&gameObject()); }
    void Update() override;

    // For scenes that feed the filter by hand.
    void AddFinger(const Finger& finger) { Use.AddFinger(finger); }
    void RemoveFinger(const Finger& finger) { Use.RemoveFinger(finger); }
    void RemoveAllFingers() { Use.RemoveAllFingers(); }

    // Which touching fingers count; fingers that began over the UI do not.
    FingerFilter Use{true};

    // Where a screen point's ray meets the map's plane, if it does in front of the camera.
    static std::optional<Vec3> GroundUnder(const Camera& camera, Vec2 screenPoint);

  private:
    Ref<Camera> _cameraToZoom;
    float _sensitivity = 1.0f;
};

}  // namespace hive
