#pragma once
// Easing curves: how a tween's progress (0 at its start, 1 at its end) maps to how far the
// value has gone. The names are the ones designers write in data ("_ease": "OutBack"), so
// never rename one. Back and Elastic curves overshoot: their value leaves 0..1 on the way.
#include "platform/reflect.h"

namespace hive {

enum class Ease : uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Every tween that names no curve uses this one.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress for t in [0, 1]; 0 and 1 map exactly onto 0 and 1. t outside the range
// is clamped, NaN reads as 0.
float EaseValue(Ease ease, float t);

}  // namespace hive

HIVE_ENUM(hive::Ease, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic,
          InOutCubic, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo,
          InOutExpo, InCirc, OutCirc, InOutCirc, InBack, OutBack, InOutBack, InElastic, OutElastic,
          InOutElastic, InBounce, OutBounce, InOutBounce)
