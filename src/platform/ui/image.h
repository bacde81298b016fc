#pragma once
// Image: a coloured rectangle, or a sprite (a picture named like the asset) tinted by the colour.
#include "platform/ui/graphic.h"

namespace hive {

class Image : public Graphic {
    HIVE_COMPONENT(Image)
public:
    void Reflect(FieldVisitor& v) override;
    UiMaterial MaterialForRendering() const override;

    const std::string& sprite() const { return _sprite; }
    void SetSprite(std::string sprite) { _sprite = std::move(sprite); }

protected:
    std::string _sprite;
};

}  // namespace hive
