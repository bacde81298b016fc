// Registration and small bodies of the UI widgets.
#include <algorithm>
#include <cmath>

#include "platform/ui/button.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UiImage);
HIVE_REGISTER_COMPONENT(Text);
HIVE_REGISTER_COMPONENT(Mask);
HIVE_REGISTER_COMPONENT(Button);
HIVE_REGISTER_COMPONENT(Slider);

void UiImage::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("_sprite", _sprite);
}

UiMaterial UiImage::MaterialForRendering() const {
    // Starts from the base material, so whatever Graphic puts there is kept and only the sprite is
    // replaced.
    UiMaterial m = Graphic::MaterialForRendering();
    m.sprite = _sprite;
    return m;
}

void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    v("_text", _text);
    v("_fontSize", _fontSize);
    v("_alignment", _alignment);
}

void Button::Click() {
    // Tested at the click itself, so a button switched off between press and lift stays silent.
    if (!_interactable || !isActiveAndEnabled()) return;
    onClick.Raise();
}

void Slider::Reflect(FieldVisitor& v) {
    v("_minValue", _minValue);
    v("_maxValue", _maxValue);
    v("_value", _value);
    v("_fillRect", _fillRect);
}

RectTransform* Slider::fillRect() const {
    return _fillRect.get();
}

void Slider::SetMinValue(float min) {
    _minValue = min;
    Clamp();
}

void Slider::SetMaxValue(float max) {
    _maxValue = max;
    Clamp();
}

void Slider::SetValue(float value) {
    // The comparison uses the clamped result: with bounds 0 to 1 and a value of 1, setting 5 ends
    // at 1 again and raises nothing.
    const float before = _value;
    _value = value;
    Clamp();
    if (_value != before) onValueChanged.Raise(_value);
}

void Slider::Clamp() {
    // std::clamp needs its bounds in order, so reversed ones are sorted first. NaN would pass
    // through it unchanged, hence the fallback to the lower bound.
    const float lo = std::min(_minValue, _maxValue), hi = std::max(_minValue, _maxValue);
    _value = std::isnan(_value) ? lo : std::clamp(_value, lo, hi);
    UpdateFill();
}

float Slider::normalizedValue() const {
    const float span = _maxValue - _minValue;
    // Written as a negation so that a NaN span also gives 0. Reversed bounds still work: min 10,
    // max 0 and value 8 give -2 / -10 = 0.2.
    if (!(std::abs(span) > 0.0f)) return 0.0f;
    const float t = (_value - _minValue) / span;
    return std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
}

void Slider::UpdateFill() {
    RectTransform* fill = _fillRect.get();
    if (!fill) return;
    Vec2 anchor = fill->anchorMax();
    anchor.x = normalizedValue();
    fill->SetAnchorMax(anchor);
}

}  // namespace hive
