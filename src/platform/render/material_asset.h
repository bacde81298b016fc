#pragma once
// MaterialAsset: a material that designers name in data ("Petal_Blue"): the colour a mesh
// is drawn with, how much of it shows unlit, and an optional texture. It loads by name
// through Resources like any data asset:
//   data/assets/materials/Petal_Blue.json: {"type": "MaterialAsset", "_color": "#3A7BD5FF", "_emission": 0.2}
#include <string>

#include "platform/asset.h"
#include "platform/render/render_frame.h"  // Material

namespace hive {

class MaterialAsset : public DataAsset {
    HIVE_DATA_ASSET(MaterialAsset)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_color", _color);
        v("_emission", _emission);
        v("_texture", _texture);
    }

    Color color() const { return _color; }
    void SetColor(Color color) { _color = color; }
    float emission() const { return _emission; }
    void SetEmission(float emission) { _emission = emission; }
    // A picture name; empty for plain colour.
    const std::string& texture() const { return _texture; }
    void SetTexture(std::string texture) { _texture = std::move(texture); }

    // What a mesh instance is drawn with.
    Material ToMaterial() const {
        return Material{glm::vec4(_color.r, _color.g, _color.b, _color.a), _emission};
    }

  private:
    Color _color;
    float _emission = 0.0f;
    std::string _texture;
};

}  // namespace hive
