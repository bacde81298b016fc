#pragma once
// PostProcess: while its object is active the map is darkened and softened behind the UI
// (a popup's backdrop object carries one, so showing the popup is all it takes).
#include "platform/engine.h"

namespace hive {

class PostProcess : public Component {
    HIVE_COMPONENT(PostProcess)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // Share of the brightness taken away, 0..1.
    float darken() const { return _darken; }
    void SetDarken(float darken) { _darken = darken; }
    // Blur radius in pixels of a 1080-pixel-wide frame (smaller frames blur less).
    float blurRadius() const { return _blurRadius; }
    void SetBlurRadius(float radius) { _blurRadius = radius; }

  private:
    float _darken = 0.45f;
    float _blurRadius = 4.0f;
};

}  // namespace hive
