/*
 * Filters NaN and non-positive progress, then defers to the inline curves.
 */
#include "platform/tween/ease.h"

#include "platform/tween/ease_curves.h"

namespace hive {

float EaseValue(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f;  // NaN too
    return detail::EaseCurve(ease, t);
}

}  // namespace hive
