/*
 * Computes eased progress in closed form, one formula per curve. EaseCurve pins both ends first,
 * then switches on the curve. Most Out curves are the In curve mirrored through u = 1 - t, and the
 * InOut ones join two half-size pieces at t = 0.5. The bounce family is built from OutBounce
 * alone.
 */
#pragma once
// The curves themselves, inline so that the tween update loop evaluates them without a call.
// Only the tween service and EaseValue include this; game code uses ease.h.
#include <cmath>

#include "platform/tween/ease.h"

namespace hive::detail {

inline float OutBounce(float t) {
    constexpr float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1.0f / d1) return n1 * t * t;
    if (t < 2.0f / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// t must already lie in [0, 1].
inline float EaseCurve(Ease ease, float t) {
    constexpr float kPi = 3.14159265358979f;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
    constexpr float c4 = 2.0f * kPi / 3.0f, c5 = 2.0f * kPi / 4.5f;
    // The exact ends matter because some formulas miss them: InExpo would give 2^-10 at 0. NaN
    // passes both tests, so callers must filter it.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    const float u = 1.0f - t;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f - 0.5f * std::cos(kPi * t);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - u * u;
        case Ease::InOutQuad:
            // The factor is 2^(power - 1), so both halves meet at 0.5: here 2 * 0.25, and for
            // InOutQuint 16 / 32.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * u * u;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - u * u * u;
        case Ease::InOutCubic:
            return t < 0.5f ? 4.0f * t * t * t : 1.0f - 4.0f * u * u * u;
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0f - u * u * u * u;
        case Ease::InOutQuart:
            return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - 8.0f * u * u * u * u;
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1.0f - u * u * u * u * u;
        case Ease::InOutQuint:
            return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - 16.0f * u * u * u * u * u;
        case Ease::InExpo:
            return std::exp2(10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::exp2(-10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f)
                            : 1.0f - 0.5f * std::exp2(-20.0f * t + 10.0f);
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - u * u);
        case Ease::InOutCirc:
            // Each half keeps its root's argument within 0 to 1, since t or u is at most 0.5
            // there.
            return t < 0.5f ? 0.5f * (1.0f - std::sqrt(1.0f - 4.0f * t * t))
                            : 0.5f * (std::sqrt(1.0f - 4.0f * u * u) + 1.0f);
        case Ease::InBack:
            // c3 - c1 is 1, so the curve ends at 1; before that it dips to about -0.1 near t =
            // 0.42.
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            return 1.0f - c3 * u * u * u + c1 * u * u;
        case Ease::InOutBack: {
            // a runs from 0 to 1 over the first half and b from -1 to 0 over the second; both
            // pieces give 0.5 at the middle.
            const float a = 2.0f * t, b = 2.0f * t - 2.0f;
            return t < 0.5f ? 0.5f * a * a * ((c2 + 1.0f) * a - c2)
                            : 0.5f * (b * b * ((c2 + 1.0f) * b + c2) + 2.0f);
        }
        case Ease::InElastic:
            // The sine repeats every 0.3 of t, and the offset 10.75 puts it at -1 when t = 1, so
            // the curve arrives at 1.
            return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c4);
        case Ease::OutElastic:
            return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * c4) + 1.0f;
        case Ease::InOutElastic: {
            // One sine serves both halves: at t = 0.5 it is -1, and each branch then gives 0.5.
            const float s = std::sin((20.0f * t - 11.125f) * c5);
            return t < 0.5f ? -0.5f * std::exp2(20.0f * t - 10.0f) * s
                            : 0.5f * std::exp2(-20.0f * t + 10.0f) * s + 1.0f;
        }
        case Ease::InBounce:
            return 1.0f - OutBounce(u);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            // Each half rescales t to a full bounce: t = 0.25 reads OutBounce(0.5), about 0.766,
            // and yields about 0.117.
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t))
                            : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
    }
    return t;  // a value from bad data that names no curve plays linearly
}

}  // namespace hive::detail
