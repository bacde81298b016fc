#pragma once
// MeshAsset: a model that designers name in data ("BeeModel_1"), put together from the
// procedural primitives, each part placed, turned, sized and coloured in the model's own
// space. The lists run side by side: part i is _parts[i] at _positions[i], turned by
// _rotations[i] (Euler degrees), sized by _scales[i], tinted by _colors[i]; a list that is
// shorter than _parts leaves the rest at the origin, unturned, unit size and white.
// _segments sets how round the round parts are: a bee a few pixels across wants 6, a
// hive close to the camera 16; every triangle of a model is paid once per copy on screen.
//   data/assets/models/Beehive_1.json:
//   {"type": "MeshAsset", "_parts": ["Cylinder", "Cone"], "_positions": [[0, 0.4, 0], [0, 1.1, 0]],
//    "_colors": ["#F2C033FF", "#9A5A26FF"]}
#include <vector>

#include "platform/asset.h"
#include "platform/render/mesh_data.h"
#include "platform/types.h"

namespace hive {

// The shapes a MeshRenderer or a MeshAsset part can be; all centred on the origin, one
// unit across (a disc lies flat, a cone points up).
enum class MeshPrimitive { None, Box, Sphere, Cylinder, Cone, Disc };

// The unit primitive's triangles (empty for None); `segments` around the round ones
// (kept within 3..64; a sphere has half as many rings).
MeshData MakePrimitive(MeshPrimitive primitive, int segments = 16);

class MeshAsset : public DataAsset {
    HIVE_DATA_ASSET(MeshAsset)
  public:
    void Reflect(FieldVisitor& v) override;

    // The parts combined into one mesh.
    MeshData Build() const;

    std::vector<MeshPrimitive> _parts;
    std::vector<Vec3> _positions;
    std::vector<Vec3> _rotations;
    std::vector<Vec3> _scales;
    std::vector<Color> _colors;
    int32_t _segments = 16;
};

}  // namespace hive

HIVE_ENUM(hive::MeshPrimitive, None, Box, Sphere, Cylinder, Cone, Disc)
