#pragma once

#include <cstdint>
#include <limits>

namespace hive {

// Prices, connection weights and pick thresholds truncate toward zero. A bare cast is undefined
// behaviour for NaN and for anything outside the int32 range, and a designer's field or a long
// drag can produce either, so every conversion goes through here: NaN reads as 0 and out-of-range
// values saturate. The range is checked in double, where every int32 bound is exact.
constexpr int32_t TruncToInt(double value) {
    if (value != value) return 0;
    // Below 2^31 truncation lands on at most INT32_MAX; above -2^31 - 1 on at least INT32_MIN.
    if (value >= 2147483648.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483649.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Widening a float to double is exact, so the float overload shares the double bounds.
constexpr int32_t TruncToInt(float value) {
    return TruncToInt(static_cast<double>(value));
}

}  // namespace hive
