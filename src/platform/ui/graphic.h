#pragma once
// Graphic: the base of everything a canvas draws (Image, Text). It has a colour and says
// whether touches land on it (raycastTarget). What the renderer needs to draw it comes
// from MaterialForRendering(), which a special image may override (an image drawn only
// outside its mask changes the stencil comparison there); touches follow the same
// material, so a graphic is touched only where it is drawn.
#include <string>

#include "platform/engine.h"

namespace hive {

class Mask;
class RectTransform;

// The stencil comparison of a UI material; the values are the ones the renderer's
// material property "_StencilComp" takes (6 is not-equal).
enum class StencilComparison {
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8
};

struct UiMaterial {
    Color color;
    std::string sprite;  // empty: a plain quad of the colour
    // A mask's own graphic writes (stencilRef + 1) where it is drawn, and is itself drawn
    // only if showMaskGraphic.
    bool writesMask = false;
    bool showMaskGraphic = true;
    // Graphics inside masks compare the stencil with stencilRef: the number of masks above them.
    StencilComparison stencilComp = StencilComparison::Always;
    int stencilRef = 0;
};

class Graphic : public Component {
  public:
    static constexpr const char* kTypeName = "Graphic";

    void Reflect(FieldVisitor& v) override;

    Color color() const { return _color; }
    void SetColor(Color color) { _color = color; }
    bool raycastTarget() const { return _raycastTarget; }
    void SetRaycastTarget(bool target) { _raycastTarget = target; }

    RectTransform* rectTransform() const;
    // The nearest live mask on the objects above this one (its own object excluded).
    Mask* enclosingMask() const;

    virtual UiMaterial MaterialForRendering() const;
    // A touch at px lands on it: it is a raycast target, live, under the point, and drawn
    // there (inside its masks, or outside for a graphic that compares not-equal).
    bool HitTest(Vec2 px) const;

  protected:
    Color _color;
    bool _raycastTarget = true;
};

}  // namespace hive
