/*
 * Puts a material on one mesh renderer: the object's own, or the first found on it or below it.
 * Without a renderer nothing happens.
 */
#include "flowers/petal_paint.h"

#include "platform/render/mesh_renderer.h"

namespace hive {

void PaintMesh(GameObject& object, MaterialAsset* material) {
    if (MeshRenderer* mesh = object.GetComponent<MeshRenderer>()) mesh->SetMaterial(material);
}

namespace {

// Depth first: the first child's whole branch is searched before the second child is looked at.
MeshRenderer* FirstMeshBelow(GameObject& object) {
    if (MeshRenderer* mesh = object.GetComponent<MeshRenderer>()) return mesh;
    for (Transform* child : object.transform().children())
        if (MeshRenderer* mesh = FirstMeshBelow(child->gameObject())) return mesh;
    return nullptr;
}

}  // namespace

void PaintFirstMeshBelow(GameObject& object, MaterialAsset* material) {
    if (MeshRenderer* mesh = FirstMeshBelow(object)) mesh->SetMaterial(material);
}

}  // namespace hive
