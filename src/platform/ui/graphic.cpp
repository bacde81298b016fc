/*
 * Builds the material a graphic is drawn with from its colour and the live masks around it, then
 * uses that same material to decide whether a touch lands. Mask state is found by walking up the
 * parents on each call, so nothing is cached that could go stale when a mask is toggled.
 */
#include "platform/ui/graphic.h"

#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"

namespace hive {

void Graphic::Reflect(FieldVisitor& v) {
    v("_color", _color);
    v("_raycastTarget", _raycastTarget);
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

namespace {
Mask* LiveMaskOn(const GameObject& g) {
    Mask* m = g.GetComponent<Mask>();
    return m && m->isActiveAndEnabled() ? m : nullptr;
}
}  // namespace

Mask* Graphic::enclosingMask() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (Mask* m = LiveMaskOn(t->gameObject())) return m;
    return nullptr;
}

UiMaterial Graphic::MaterialForRendering() const {
    UiMaterial m;
    m.color = _color;
    if (Mask* own = LiveMaskOn(gameObject())) {
        m.writesMask = true;
        m.showMaskGraphic = own->showMaskGraphic();
    }
    // The graphic's own mask is not counted: a mask under one live mask gets stencilRef 1, while
    // graphics directly below it get 2.
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (LiveMaskOn(t->gameObject())) ++m.stencilRef;
    if (m.stencilRef > 0) m.stencilComp = StencilComparison::Equal;
    return m;
}

bool Graphic::HitTest(Vec2 px) const {
    if (!_raycastTarget || !isActiveAndEnabled()) return false;
    const RectTransform* rect = rectTransform();
    if (!rect || !rect->ContainsScreenPoint(px)) return false;
    // This call is virtual, so an overridden comparison also changes where touches land.
    const UiMaterial m = MaterialForRendering();
    if (m.stencilComp == StencilComparison::Never) return false;
    const bool inverted = m.stencilComp == StencilComparison::NotEqual;
    if (m.stencilComp != StencilComparison::Equal && !inverted) return true;
    // Drawn inside every mask above it; an inverted graphic outside the nearest one.
    bool nearest = true;
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        Mask* mask = LiveMaskOn(t->gameObject());
        if (!mask) continue;
        const RectTransform* shape = mask->GetComponent<RectTransform>();
        const bool inside = shape && shape->ContainsScreenPoint(px);
        // Equal rejects a point outside any mask. NotEqual rejects a point inside the nearest mask
        // or outside a farther one.
        if (inside == (nearest && inverted)) return false;
        nearest = false;
    }
    return true;
}

}  // namespace hive
