#pragma once
// MeshAsset: a model that designers name in data ("BeeModel_1"), put together from the
// procedural primitives, each part placed, turned, sized and coloured in the model's own
// space. The lists run side by side: part i is _parts[i] at _positions[i], turned by
// _rotations[i] (Euler degrees), sized by _scales[i], tinted by _colors[i]; a list that is
// shorter than _parts leaves the rest at the origin, unturned, unit size and white.
// _segments sets how round the round parts are close up (16 by default); where a copy is small
// on screen it is drawn with fewer (12, 10, 8, 6, 5 or 4) as long as its outline stays within half
// a pixel, so a crowd of bees far away pays a fraction of the triangles.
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
// How far inside its true outline MakePrimitive(primitive, segments) lies at most, for a unit
// radius: 1 - cos of half the angle a facet spans. 0 for a box (or None), which has no facets.
float PrimitiveOutlineError(MeshPrimitive primitive, int segments);

class MeshAsset : public DataAsset {
    HIVE_DATA_ASSET(MeshAsset)
  public:
    void Reflect(FieldVisitor& v) override;

    // The parts combined into one mesh, with `segments` round the round parts (the asset's own
    // _segments by default).
    MeshData Build() const;
    MeshData Build(int segments) const;
    // How far, in model units, Build(segments)'s round parts lie inside their true outlines at
    // most (each part's largest radius times its facets' error); 0 for a model of boxes.
    float OutlineError(int segments) const;
    // As Build(segments) with as few facets on each smaller part as keep it within the same
    // OutlineError(segments): a bee's head and wings need fewer than its body.
    MeshData BuildWithin(int segments) const;
    // Where part i sits in the model: placed, turned and sized.
    Mat4 PartTransform(size_t i) const;

    std::vector<MeshPrimitive> _parts;
    std::vector<Vec3> _positions;
    std::vector<Vec3> _rotations;
    std::vector<Vec3> _scales;
    std::vector<Color> _colors;
    int32_t _segments = 16;

  private:
    template <typename SegmentsOf>
    MeshData BuildParts(SegmentsOf segmentsOf) const;
};

}  // namespace hive

HIVE_ENUM(hive::MeshPrimitive, None, Box, Sphere, Cylinder, Cone, Disc)
