#pragma once
// Sprites as assets: data/assets/**/<name>.png is found by name ("panel_round") like every
// other asset and read once into memory; the render service uploads it the first time a
// UI image shows it, and again if the GL context is replaced.
#include <memory>

#include "platform/asset.h"
#include "platform/render/image.h"

namespace hive {

class Resources;

class SpriteAsset : public Asset {
  public:
    static constexpr const char* kTypeName = "SpriteAsset";
    explicit SpriteAsset(Image image) : _image(std::move(image)) {}
    const Image& image() const { return _image; }

  private:
    Image _image;
};

// Teaches `resources` to load .png files as SpriteAssets.
void RegisterSpriteLoader(Resources& resources);

}  // namespace hive
