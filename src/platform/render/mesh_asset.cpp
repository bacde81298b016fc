#include "platform/render/mesh_asset.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace hive {

HIVE_REGISTER_DATA_ASSET(MeshAsset);

namespace {

constexpr float kTau = 6.28318530717958647692f;

int Segments(int segments) {
    return std::clamp(segments, 3, 64);
}

int SphereRings(int n) {
    return std::max(2, n / 2);
}

int DiscSegments(int n) {
    return n * 3 / 2;  // a flat rim shows its corners first
}

// A chord over `angle` radians of a unit circle lies 1 - cos(angle / 2) inside it at its middle.
float ChordError(float angle) {
    return 1.0f - std::cos(0.5f * angle);
}

Mat4 PartMatrix(const MeshAsset& asset, size_t i) {
    Mat4 m = glm::translate(Mat4(1.0f), i < asset._positions.size() ? asset._positions[i] : Vec3(0.0f));
    if (i < asset._rotations.size()) m *= glm::mat4_cast(QuatFromEuler(asset._rotations[i]));
    return glm::scale(m, i < asset._scales.size() ? asset._scales[i] : Vec3(1.0f));
}

// The unit primitive is half a unit across; its longest axis in the model bounds the rest.
float PartRadius(const MeshAsset& asset, size_t i) {
    const Mat4 m = PartMatrix(asset, i);
    return 0.5f * std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
}

// A unit sphere's facets each lie in a plane that cuts the sphere in their circumcircle; the
// plane stands 1 - sqrt(1 - r^2) inside the surface at its deepest, a bound for the facet.
float SphereOutlineError(int n) {
    const MeshData m = MakeSphere(1.0f, n, SphereRings(n));
    float deepest = 0.0f;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                   c = m.vertices[m.indices[i + 2]].position;
        const float twiceArea = glm::length(glm::cross(b - a, c - a));
        if (!(twiceArea > 0.0f)) continue;
        const float r = glm::length(b - a) * glm::length(c - b) * glm::length(a - c) / (2.0f * twiceArea);
        deepest = std::max(deepest, 1.0f - std::sqrt(std::max(0.0f, 1.0f - r * r)));
    }
    return deepest;
}

}  // namespace

float PrimitiveOutlineError(MeshPrimitive primitive, int segments) {
    const int n = Segments(segments);
    const float around = kTau / static_cast<float>(n);
    switch (primitive) {
        case MeshPrimitive::Sphere: {
            // The same few counts are asked for every part of every model: worked out once.
            static const std::array<float, 65> errors = [] {
                std::array<float, 65> e{};
                for (int k = 3; k <= 64; ++k) e[static_cast<size_t>(k)] = SphereOutlineError(k);
                return e;
            }();
            return errors[static_cast<size_t>(n)];
        }
        case MeshPrimitive::Cylinder:
        case MeshPrimitive::Cone:
            return ChordError(around);
        case MeshPrimitive::Disc:
            return ChordError(kTau / static_cast<float>(DiscSegments(n)));
        case MeshPrimitive::Box:
        case MeshPrimitive::None:
            break;
    }
    return 0.0f;
}

MeshData MakePrimitive(MeshPrimitive primitive, int segments) {
    const int n = Segments(segments);
    switch (primitive) {
        case MeshPrimitive::Box:
            return MakeBox(glm::vec3(1.0f));
        case MeshPrimitive::Sphere:
            return MakeSphere(0.5f, n, SphereRings(n));
        case MeshPrimitive::Cylinder:
            return MakeCylinder(0.5f, 1.0f, n);
        case MeshPrimitive::Cone:
            return MakeCone(0.5f, 1.0f, n);
        case MeshPrimitive::Disc:
            return MakeDisc(0.5f, DiscSegments(n));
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
    return Build(_segments);
}

MeshData MeshAsset::Build(int segments) const {
    return BuildParts([&](size_t) { return segments; });
}

MeshData MeshAsset::BuildWithin(int segments) const {
    const int most = Segments(segments);
    const float error = OutlineError(most);
    return BuildParts([&](size_t i) {
        const float radius = PartRadius(*this, i);
        for (int n = 3; n < most; ++n)
            if (radius * PrimitiveOutlineError(_parts[i], n) <= error) return n;
        return most;
    });
}

template <typename SegmentsOf>
MeshData MeshAsset::BuildParts(SegmentsOf segmentsOf) const {
    std::vector<MeshData> shapes;
    shapes.reserve(_parts.size());
    std::vector<MeshPart> parts;
    for (size_t i = 0; i < _parts.size(); ++i) {
        shapes.push_back(MakePrimitive(_parts[i], segmentsOf(i)));
        const Color c = i < _colors.size() ? _colors[i] : Color{};
        parts.push_back(MeshPart{nullptr, PartMatrix(*this, i), glm::vec4(c.r, c.g, c.b, c.a)});
    }
    for (size_t i = 0; i < parts.size(); ++i) parts[i].mesh = &shapes[i];
    return CombineMeshes(parts);
}

Mat4 MeshAsset::PartTransform(size_t i) const {
    return PartMatrix(*this, i);
}

float MeshAsset::OutlineError(int segments) const {
    float error = 0.0f;
    for (size_t i = 0; i < _parts.size(); ++i) {
        const float unit = PrimitiveOutlineError(_parts[i], segments);
        if (unit == 0.0f) continue;
        const float radius = PartRadius(*this, i);
        if (std::isfinite(radius)) error = std::max(error, radius * unit);
    }
    return error;
}

}  // namespace hive
