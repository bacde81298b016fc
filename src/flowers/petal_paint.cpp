#include "flowers/petal_paint.h"

namespace hive {

// The engine's scene meshes are drawn by the window's mesh component, which has not joined the
// engine yet; until it does a petal keeps the colour of its template, and the material chosen is
// kept by the flower (Flower::CurrentPetalMaterial) and reported with every pick.
void PaintMesh(GameObject& object, const MaterialAsset* material) {
    (void)object;
    (void)material;
}

void PaintFirstMeshBelow(GameObject& object, const MaterialAsset* material) {
    PaintMesh(object, material);
}

}  // namespace hive
