#pragma once
// UIReadableScale: keeps a label on a world-space canvas (a zone's piece counter) the same
// size on the screen as the camera zooms out past the size it was designed for, up to a
// limit, so that it stays readable when the whole island is in view without crowding its
// neighbours when it is not. Zoomed in it keeps its own scale.
#include "platform/camera/camera.h"
#include "platform/engine.h"

namespace hive {

class UIReadableScale : public Component {
    HIVE_COMPONENT(UIReadableScale)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_designedForSize", _designedForSize);
        v("_maxGrowth", _maxGrowth);
    }
    void OnCreate() override { _baseScale = transform().localScale(); }
    void LateUpdate() override;

    // The growth for a camera of that orthographic size.
    float Growth(float orthographicSize) const;

  private:
    float _designedForSize = 15.0f;
    float _maxGrowth = 3.5f;
    Vec3 _baseScale{1.0f};
};

}  // namespace hive
