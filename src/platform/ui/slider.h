#pragma once
// Slider: a value between a minimum and a maximum, shown by a fill rectangle that spans
// the same share of the slider (its right anchor follows the value). It is shown, not dragged.
#include "platform/engine.h"

namespace hive {

class RectTransform;

class Slider : public Component {
    HIVE_COMPONENT(Slider)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override { Clamp(); }

    float minValue() const { return _minValue; }
    float maxValue() const { return _maxValue; }
    float value() const { return _value; }
    // The value is kept within [min, max] (a count that went below zero shows as empty);
    // changing a bound clamps it again.
    void SetMinValue(float min);
    void SetMaxValue(float max);
    void SetValue(float value);
    // Where the value lies between the bounds, 0 to 1; 0 when the bounds meet.
    float normalizedValue() const;

    RectTransform* fillRect() const;

    Event<float> onValueChanged;

  private:
    void Clamp();
    void UpdateFill();

    float _minValue = 0.0f;
    float _maxValue = 1.0f;
    float _value = 0.0f;
    Ref<RectTransform> _fillRect;
};

}  // namespace hive
