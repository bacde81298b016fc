#pragma once
// MeshCombiner: on its first frame, merges the meshes of the live MeshRenderers on its
// object and below it into one mesh drawn by its own object's MeshRenderer (added if it
// has none), and turns the parts' objects off. A flower bed of thirty parts then costs
// one instance instead of thirty. Each part keeps its colour (baked into the vertices) and
// its place relative to the combiner's object, so the object may sit anywhere. Copies of
// one template combine into the same shape and share one mesh, so a thousand combined
// bees are still one instanced draw.
#include "platform/engine.h"

namespace hive {

class MeshCombiner : public Component {
    HIVE_COMPONENT(MeshCombiner)
  public:
    void Start() override { CombineMeshes(); }
    // Safe to call again: the parts are off by then, so only what was added since joins.
    void CombineMeshes();
};

}  // namespace hive
