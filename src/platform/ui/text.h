#pragma once
// Text: a label laid out inside its rectangle. Labels do not take touches unless a
// designer says so, so that a counter over a button or a flying reward never swallows a tap.
#include "platform/render/font.h"  // TextAlign
#include "platform/ui/graphic.h"

HIVE_ENUM(hive::TextAlign, Left, Center, Right)

namespace hive {

class Text : public Graphic {
    HIVE_COMPONENT(Text)
  public:
    Text() { _raycastTarget = false; }
    void Reflect(FieldVisitor& v) override;

    const std::string& text() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    float fontSize() const { return _fontSize; }
    void SetFontSize(float size) { _fontSize = size; }
    TextAlign alignment() const { return _alignment; }
    void SetAlignment(TextAlign align) { _alignment = align; }

  private:
    std::string _text;
    float _fontSize = 32.0f;
    TextAlign _alignment = TextAlign::Center;
};

}  // namespace hive
