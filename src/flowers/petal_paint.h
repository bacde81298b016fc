#pragma once
// Where a petal material meets the renderer: flowers colour their petal objects and flower
// zones colour the pieces their bees carry.
#include "platform/engine.h"
#include "platform/render/material_asset.h"

namespace hive {

// Puts the material on the object's own mesh renderer, if it has one.
void PaintMesh(GameObject& object, MaterialAsset* material);
// Puts the material on the first mesh renderer found on the object or below it, parents first,
// without building a list: a zone paints a piece for every one its bees take.
void PaintFirstMeshBelow(GameObject& object, MaterialAsset* material);

}  // namespace hive
