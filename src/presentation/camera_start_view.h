#pragma once
// CameraStartView: on the island's first frame, frames the starting area (the first hives and
// the zone they farm) whole in the part of the screen that the HUD leaves free, whatever the
// screen's shape: a tall phone gets a wider view, a wide window the scene's own. It moves the
// camera rig (its own object) and widens the camera if it must; it never zooms in past the
// scene's size. It runs before the camera bounds take their start point.
#include <vector>

#include "platform/camera/camera.h"
#include "platform/engine.h"
#include "platform/ui/canvas.h"

namespace hive {

class CameraStartView : public Component {
    HIVE_COMPONENT(CameraStartView)
  public:
    static constexpr int kExecutionOrder = -150;

    void Reflect(FieldVisitor& v) override {
        v("_camera", _camera);
        v("_hud", _hud);
        v("_targets", _targets);
        v("_padding", _padding);
        v("_height", _height);
        v("_hudTop", _hudTop);
        v("_margin", _margin);
    }
    void Start() override { Frame(); }

    // Places the rig and sizes the camera for the screen as it is now.
    void Frame();

  private:
    Ref<Camera> _camera;
    Ref<Canvas> _hud;
    std::vector<Ref<GameObject>> _targets;
    float _padding = 3.0f;   // world units around each target on the map
    float _height = 2.5f;    // and above it (a hive's roof, a zone's counter)
    float _hudTop = 220.0f;  // reference pixels the HUD's top row covers
    float _margin = 40.0f;   // reference pixels kept free at the other edges
};

}  // namespace hive
