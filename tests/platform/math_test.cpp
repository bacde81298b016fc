/*
 * Pins the conversion of floating-point values to int32_t: fractions are dropped toward zero,
 * values beyond the range stick at the nearer limit, and NaN becomes 0. One test walks a table of
 * float inputs and another a table of doubles. The tables differ near the limits because a float
 * cannot hold 2^31 - 1, while a double holds each int32_t exactly.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/math.h"

namespace hive {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

struct FloatCase {
    float input;
    int32_t expected;
};

TEST(TruncToInt, FloatTruncatesTowardZeroAndSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    const FloatCase cases[] = {
        {0.f, 0},
        {-0.f, 0},
        {0.99f, 0},
        {-0.99f, 0},
        {7.9f, 7},
        {-7.9f, -7},
        {1.f, 1},
        {-1.f, -1},
        {std::numeric_limits<float>::denorm_min(), 0},
        {-std::numeric_limits<float>::denorm_min(), 0},
        {FLT_MIN / 2, 0},
        {16777217.f, 16777216},      // not representable: rounds to 2^24 when written
        {2147483520.f, 2147483520},  // largest float below 2^31
        {-2147483520.f, -2147483520},
        {2147483648.f, kMax},   // 2^31 itself is one past the top
        {-2147483648.f, kMin},  // -2^31 is exactly the bottom
        {-2147483904.f, kMin},  // next float below -2^31
        {FLT_MAX, kMax},
        {-FLT_MAX, kMin},
        {inf, kMax},
        {-inf, kMin},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {-std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::signaling_NaN(), 0},
    };
    for (const FloatCase& c : cases) {
        // A failed row prints its input and the loop goes on, so one run shows each row that
        // breaks.
        EXPECT_EQ(TruncToInt(c.input), c.expected) << "input " << c.input;
    }
}

struct DoubleCase {
    double input;
    int32_t expected;
};

TEST(TruncToInt, DoubleHandlesTheValuesJustInsideAndOutsideTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    // A double can lie between the last integer and the limit: 2147483647.999 needs only
    // truncation to give kMax, while 2147483648.0 has to saturate to the same value.
    const DoubleCase cases[] = {
        {-0.0, 0},
        {0.999999999, 0},
        {-0.999999999, 0},
        {std::numeric_limits<double>::denorm_min(), 0},
        {2147483647.0, kMax},
        {2147483647.999, kMax},
        {2147483648.0, kMax},
        {-2147483648.0, kMin},
        {-2147483648.999, kMin},  // truncates to -2^31, still in range
        {-2147483649.0, kMin},
        {1e300, kMax},
        {-1e300, kMin},
        {inf, kMax},
        {-inf, kMin},
        {std::nan(""), 0},
        {-123456.75, -123456},
    };
    for (const DoubleCase& c : cases) {
        EXPECT_EQ(TruncToInt(c.input), c.expected) << "input " << c.input;
    }
}

// Evaluated at compile time for a float and a double, so a TruncToInt that stops being constexpr
// breaks the build.
static_assert(TruncToInt(3.7f) == 3 && TruncToInt(-3.7) == -3, "usable in constant expressions");

}  // namespace
}  // namespace hive
