#pragma once
// Where a petal material meets the renderer: flowers colour their petal objects and flower
// zones colour the pieces their bees carry. Both go through here, so the mesh component that
// draws them is reached in one place.
#include "platform/engine.h"
#include "platform/render/material_asset.h"

namespace hive {

// Puts the material on the object's own mesh.
void PaintMesh(GameObject& object, const MaterialAsset* material);
// Puts the material on the first mesh found on the object or below it, parents first.
void PaintFirstMeshBelow(GameObject& object, const MaterialAsset* material);

}  // namespace hive
