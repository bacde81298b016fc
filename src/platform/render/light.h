#pragma once
// Light: the scene's sun and sky. One directional light shining along its object's
// forward (+z of the transform; Euler (50, -30, 0) comes from above and behind the
// camera), the ambient light that fills the shadowed sides, and the colour behind
// everything. With no live Light the render service's defaults stand; with several, the
// first one that went live counts.
#include "platform/engine.h"

namespace hive {

class Light : public Component {
    HIVE_COMPONENT(Light)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    Color color() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float intensity() const { return _intensity; }
    void SetIntensity(float intensity) { _intensity = intensity; }
    Color ambientColor() const { return _ambientColor; }
    void SetAmbientColor(Color color) { _ambientColor = color; }
    Color backgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(Color color) { _backgroundColor = color; }

  private:
    Color _color{1.0f, 0.96f, 0.88f, 1.0f};
    float _intensity = 0.75f;
    Color _ambientColor{0.45f, 0.45f, 0.5f, 1.0f};
    Color _backgroundColor{0.36f, 0.62f, 0.85f, 1.0f};
};

}  // namespace hive
