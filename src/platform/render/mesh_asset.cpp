/*
 * Turns a model's side-by-side part lists into one mesh. Build makes a primitive for each part,
 * places it with a matrix and a tint, and hands the lot to CombineMeshes, which bakes both into
 * the vertices. Nothing is cached here, so every Build call makes the geometry again.
 */
#include "platform/render/mesh_asset.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace hive {

HIVE_REGISTER_DATA_ASSET(MeshAsset);

MeshData MakePrimitive(MeshPrimitive primitive, int segments) {
    const int n = std::clamp(segments, 3, 64);
    switch (primitive) {
        case MeshPrimitive::Box:
            return MakeBox(glm::vec3(1.0f));
        case MeshPrimitive::Sphere:
            // Half as many rings as segments, but at least 2: 16 gives 8, while 3 would give 1.
            return MakeSphere(0.5f, n, std::max(2, n / 2));
        case MeshPrimitive::Cylinder:
            return MakeCylinder(0.5f, 1.0f, n);
        case MeshPrimitive::Cone:
            return MakeCone(0.5f, 1.0f, n);
        case MeshPrimitive::Disc:
            return MakeDisc(0.5f, n * 3 / 2);  // a flat rim shows its corners first
        case MeshPrimitive::None:
            break;
    }
    return {};
}

void MeshAsset::Reflect(FieldVisitor& v) {
    v("_parts", _parts);
    v("_positions", _positions);
    v("_rotations", _rotations);
    v("_scales", _scales);
    v("_colors", _colors);
    v("_segments", _segments);
}

MeshData MeshAsset::Build() const {
    std::vector<MeshData> shapes;
    shapes.reserve(_parts.size());
    std::vector<MeshPart> parts;
    for (size_t i = 0; i < _parts.size(); ++i) {
        shapes.push_back(MakePrimitive(_parts[i], _segments));
        // Translate, then rotate, then scale on the right, so a vertex is sized first, turned next
        // and moved last.
        Mat4 m = glm::translate(Mat4(1.0f), i < _positions.size() ? _positions[i] : Vec3(0.0f));
        if (i < _rotations.size()) m *= glm::mat4_cast(QuatFromEuler(_rotations[i]));
        m = glm::scale(m, i < _scales.size() ? _scales[i] : Vec3(1.0f));
        const Color c = i < _colors.size() ? _colors[i] : Color{};
        parts.push_back(MeshPart{nullptr, m, glm::vec4(c.r, c.g, c.b, c.a)});
    }
    // The pointers are taken once shapes is full, so no later push_back can move the meshes they
    // point at.
    for (size_t i = 0; i < parts.size(); ++i) parts[i].mesh = &shapes[i];
    return CombineMeshes(parts);
}

}  // namespace hive
