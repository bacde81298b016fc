/*
 * Keeps a top-level screen-space canvas fitted to the screen by writing its rectangle and
 * transform. Fitting runs on enable, on each resize signal while enabled, and after a change of
 * mode, reference size or match value. World-space and nested canvases pass through the same
 * calls, but FitScreen leaves them untouched.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/screen.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Canvas);

void Canvas::Reflect(FieldVisitor& v) {
    v("_renderMode", _renderMode);
    v("_referenceResolution", _referenceResolution);
    v("_matchWidthOrHeight", _matchWidthOrHeight);
    v("_sortingOrder", _sortingOrder);
}

void Canvas::OnCreate() {
    // Everything below hangs from the canvas's rectangle.
    if (!GetComponent<RectTransform>()) AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    Engine& engine = Engine::Current();
    engine.Service<UiSystem>().RegisterCanvas(this);
    _resized = engine.Service<Screen>().resized.Subscribe([this] { FitScreen(); });
    FitScreen();
}

// The subscription captures this, so it ends here. The engine and UI system are looked up with
// null checks, so disabling also works when either is absent.
void Canvas::OnDisable() {
    _resized.Reset();
    if (Engine* engine = Engine::TryCurrent())
        if (UiSystem* ui = engine->TryService<UiSystem>()) ui->UnregisterCanvas(this);
}

// On an inactive canvas the setters only store the value; OnEnable fits it later.
void Canvas::SetRenderMode(CanvasRenderMode mode) {
    _renderMode = mode;
    if (isActiveAndEnabled()) FitScreen();
}

void Canvas::SetReferenceResolution(Vec2 resolution) {
    _referenceResolution = resolution;
    if (isActiveAndEnabled()) FitScreen();
}

void Canvas::SetMatchWidthOrHeight(float match) {
    _matchWidthOrHeight = match;
    if (isActiveAndEnabled()) FitScreen();
}

bool Canvas::isRootCanvas() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (t->gameObject().GetComponent<Canvas>()) return false;
    return true;
}

float Canvas::scaleFactor() const {
    if (_renderMode != CanvasRenderMode::ScreenSpace) return 1.0f;
    const Vec2 screen = Engine::Current().Service<Screen>().size();
    const Vec2 ref = _referenceResolution;
    // Written as negated comparisons so a NaN reference size also falls back to 1.
    if (!(ref.x > 0.0f) || !(ref.y > 0.0f)) return 1.0f;
    const float match = std::clamp(std::isnan(_matchWidthOrHeight) ? 0.0f : _matchWidthOrHeight, 0.0f, 1.0f);
    const float byWidth = std::log2(screen.x / ref.x);
    const float byHeight = std::log2(screen.y / ref.y);
    // Blending exponents makes doubling and halving cancel out: with width ratio 2, height ratio
    // 0.5 and match 0.5, the result is 2^0 = 1.
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

void Canvas::FitScreen() {
    if (_renderMode != CanvasRenderMode::ScreenSpace || !isRootCanvas()) return;
    auto* rect = GetComponent<RectTransform>();
    if (!rect) return;
    const Vec2 screen = Engine::Current().Service<Screen>().size();
    const float scale = scaleFactor();
    rect->SetAnchorMin(Vec2(0.0f));
    rect->SetAnchorMax(Vec2(0.0f));
    rect->SetPivot(Vec2(0.5f));
    rect->SetSizeDelta(screen / scale);
    // Position is set after the anchors and pivot, whose setters can move the transform.
    Transform& t = transform();
    t.SetRotation(Quat(1, 0, 0, 0));
    t.SetPosition(Vec3(screen * 0.5f, 0.0f));
    // A screen-space canvas ignores the scale of what it hangs under.
    Vec3 above = t.parent() ? t.parent()->lossyScale() : Vec3(1.0f);
    for (int i = 0; i < 3; ++i)
        if (std::abs(above[i]) < 1e-12f) above[i] = 1.0f;
    // Under a parent scaled by 2, a factor of 1.5 becomes a local scale of 0.75.
    t.SetLocalScale(Vec3(scale / above.x, scale / above.y, 1.0f / above.z));
}

}  // namespace hive
