#pragma once
// Meshes on the CPU: the procedural primitives the island is built from and the
// combining of several into one, so that a beehive made of a dozen parts costs one
// instanced draw instead of a dozen. Triangles wind counter-clockwise seen from
// outside (cross(b - a, c - a) points along the outward normal); the renderer picks
// its front face from the camera, so this convention is all a mesh must keep.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace hive {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    glm::vec4 color{1.0f};  // multiplied with the instance colour
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;  // triangles
};

// All primitives are centred on the origin, y up.
MeshData MakeBox(glm::vec3 size = glm::vec3(1.0f));
MeshData MakeSphere(float radius = 0.5f, int segments = 16, int rings = 8);
MeshData MakeCylinder(float radius = 0.5f, float height = 1.0f, int segments = 16);
MeshData MakeCone(float radius = 0.5f, float height = 1.0f, int segments = 16);  // apex up
MeshData MakeDisc(float radius = 0.5f, int segments = 24);                       // in x-z, facing +y

// One part of a combined mesh: its vertices are moved by `transform` and their
// colours multiplied by `color`.
struct MeshPart {
    const MeshData* mesh = nullptr;
    glm::mat4 transform{1.0f};
    glm::vec4 color{1.0f};
};

// Parts with a null mesh are skipped; a mirroring transform keeps the winding outward.
MeshData CombineMeshes(const std::vector<MeshPart>& parts);

}  // namespace hive
