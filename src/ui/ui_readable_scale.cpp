/*
 * Each late update rescales the object from the scale stored at creation, so growth never
 * compounds.
 */
#include "ui/ui_readable_scale.h"

#include <algorithm>
#include <cmath>

namespace hive {

HIVE_REGISTER_COMPONENT(UIReadableScale);

float UIReadableScale::Growth(float orthographicSize) const {
    if (!(_designedForSize > 0) || !std::isfinite(orthographicSize)) return 1.0f;
    // With the defaults, size 30 gives 2 and size 60 gives 3.5, not 4.
    return std::clamp(orthographicSize / _designedForSize, 1.0f, std::max(1.0f, _maxGrowth));
}

void UIReadableScale::LateUpdate() {
    const Camera* camera = Camera::main();
    if (!camera) return;
    const Vec3 scale = _baseScale * Growth(camera->orthographicSize());
    if (scale != transform().localScale()) transform().SetLocalScale(scale);
}

}  // namespace hive
