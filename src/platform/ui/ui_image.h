#pragma once
// UiImage: a coloured rectangle, or a sprite (a picture named like its file) tinted by the
// colour. (The plain name Image is the renderer's RGBA picture.)
#include "platform/ui/graphic.h"

namespace hive {

class UiImage : public Graphic {
    HIVE_COMPONENT(UiImage)
  public:
    void Reflect(FieldVisitor& v) override;
    UiMaterial MaterialForRendering() const override;

    const std::string& sprite() const { return _sprite; }
    void SetSprite(std::string sprite) { _sprite = std::move(sprite); }

  protected:
    std::string _sprite;
};

}  // namespace hive
