/*
 * Holds the random generator to exact recorded sequences and to the bounds and spread of its
 * distributions. Two tests compare draws with pinned values, so they depend on the order of calls
 * as well as on the seed. The others draw thousands of values and check limits, reseeding,
 * degenerate arguments and uniformity. Their seeds are fixed too, which makes a statistical check
 * give the same verdict on each run of the same generator.
 */
#include "platform/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <vector>

namespace hive {
namespace {

// The sequences a seed gives are part of the game: a recorded run replays only if every
// build draws the same numbers. These were drawn once and must never change.
TEST(Random, AFixedSeedGivesTheRecordedSequence) {
    // A single generator runs through the whole list, so each expected value depends on the draws
    // before it. Inserting, removing or reordering a call shifts what follows.
    Random r(0x5EEDu);
    std::vector<uint32_t> u32;
    for (int i = 0; i < 6; ++i) u32.push_back(r.NextU32());
    EXPECT_EQ(u32, (std::vector<uint32_t>{0x4a184524u, 0x3e3bdb13u, 0xa474e89bu, 0xb9f6352au, 0xf433fcf5u,
                                          0x5fd12280u}));
    // Hexadecimal literals state the float exactly, so this compares to the last bit and leaves no
    // room for rounding.
    EXPECT_EQ(r.Value(), 0x1.6dfafp-3f);
    EXPECT_EQ(r.Range(-2.0f, 3.0f), 0x1.f292dcp-1f);
    EXPECT_EQ(r.Int(10), 9);
    EXPECT_EQ(r.Range(-5, 5), -5);
    const glm::vec2 p = r.InsideUnitCircle();
    EXPECT_EQ(p.x, -0x1.5c796p-2f);
    EXPECT_EQ(p.y, 0x1.1daep-8f);

    Random other(1);
    EXPECT_EQ(other.NextU32(), 0x63b34e67u);
}

TEST(Random, ASeedGivesTheSameSequenceEverywhere) {
    // Pinned values: our own generator and distributions, so no compiler or standard
    // library changes them. A change here means seeded runs replay differently.
    Random r(42);
    EXPECT_EQ(r.NextU32(), 0x68D5E177u);
    EXPECT_EQ(r.NextU32(), 0x0C60432Fu);
    EXPECT_EQ(r.NextU32(), 0x43E914B9u);
    // A second generator with the same seed starts from the beginning, so these distribution
    // values do not depend on the three raw draws above.
    Random q(42);
    EXPECT_FLOAT_EQ(q.Range(0.0f, 10.0f), 8.35465336f);
    EXPECT_EQ(q.Int(1000), 247);
}

TEST(Random, RangesKeepTheirBounds) {
    Random r(7);
    bool sawZero = false, sawTwo = false;
    for (int i = 0; i < 20000; ++i) {
        const float f = r.Range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
        const int n = r.Int(3);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 3);
        sawZero |= n == 0;
        sawTwo |= n == 2;
        const glm::vec2 p = r.InsideUnitCircle();
        ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f);
    }
    EXPECT_TRUE(sawZero && sawTwo);
    EXPECT_EQ(r.Int(0), 0);
    EXPECT_EQ(r.Int(-4), 0);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.Range(3.0f, 3.0f), 3.0f);
    // Reversed float bounds are accepted and still give a value between them.
    const float swapped = r.Range(2.0f, 1.0f);
    EXPECT_TRUE(swapped >= 1.0f && swapped <= 2.0f);
}

TEST(Random, ReseedingRestartsTheSequenceAndSeedsDiffer) {
    Random a(42), b(43);
    std::array<uint32_t, 8> first{}, again{}, otherSeed{};
    for (auto& v : first) v = a.NextU32();
    // Eight values have already been drawn, so the match below shows that seeding discards the
    // progress made.
    a.Seed(42);
    for (auto& v : again) v = a.NextU32();
    for (auto& v : otherSeed) v = b.NextU32();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, otherSeed);
}

TEST(Random, FloatRangesAreClosedAndSwapped) {
    struct Case {
        float min, max;
    };
    // The reversed pair and the equal pair are valid input. For the widest pair, max - min
    // overflows to infinity, so a plain min + t * (max - min) would leave the range.
    const Case cases[] = {{0.0f, 1.0f},     {-3.5f, -1.25f},     {2.0f, 2.0f},  {5.0f, -5.0f},
                          {1e-30f, 2e-30f}, {-FLT_MAX, FLT_MAX}, {0.999f, 1.0f}};
    Random r(7);
    for (const Case& c : cases) {
        const float lo = std::fmin(c.min, c.max), hi = std::fmax(c.min, c.max);
        // Each starts at the opposite end, so the first draw replaces both unless it lies on a
        // bound.
        float seenLo = hi, seenHi = lo;
        for (int i = 0; i < 20000; ++i) {
            const float v = r.Range(c.min, c.max);
            ASSERT_TRUE(v >= lo && v <= hi) << v << " outside [" << c.min << ", " << c.max << "]";
            seenLo = std::fmin(seenLo, v);
            seenHi = std::fmax(seenHi, v);
        }
        // The draws spread over the whole range, not a corner of it.
        EXPECT_LE(seenLo, lo + (hi - lo) * 0.01f) << c.min << ", " << c.max;
        EXPECT_GE(seenHi, hi - (hi - lo) * 0.01f) << c.min << ", " << c.max;
    }
    for (int i = 0; i < 1000; ++i) {
        const float v = r.Value();
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    }
    // A NaN bound gives way to the other one, and two NaN bounds give 0, so NaN does not leak into
    // the result.
    EXPECT_EQ(r.Range(NAN, 4.0f), 4.0f);
    EXPECT_EQ(r.Range(4.0f, NAN), 4.0f);
    EXPECT_EQ(r.Range(NAN, NAN), 0.0f);
}

TEST(Random, IntegersStayHalfOpenAndReachEveryValue) {
    struct Case {
        int min, max;  // Range(min, max); Int(n) is Range(0, n)
    };
    const Case cases[] = {{0, 1}, {0, 6}, {-3, 3}, {10, 13}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    Random r(11);
    for (const Case& c : cases) {
        // The width has to fit in an int here, so the table keeps to narrow ranges. INT_MIN to
        // INT_MAX spans 2^32 - 1, which would overflow, and is tried in the separate loop below.
        const int n = c.max - c.min;
        std::vector<int> counts(static_cast<size_t>(n), 0);
        const int draws = 6000 * n;
        for (int i = 0; i < draws; ++i) {
            const int v = r.Range(c.min, c.max);
            ASSERT_TRUE(v >= c.min && v < c.max) << v << " outside [" << c.min << ", " << c.max << ")";
            ++counts[static_cast<size_t>(v - c.min)];
            if (c.min == 0) {
                const int w = r.Int(c.max);
                ASSERT_TRUE(w >= 0 && w < c.max) << w;
            }
        }
        // There are 6000 draws per possible value, so that is the expected count. For {0, 6} the
        // standard deviation is sqrt(36000 * 1/6 * 5/6), about 71, which puts 400 more than five
        // deviations away.
        for (int count : counts) EXPECT_NEAR(count, 6000, 400) << "Range(" << c.min << ", " << c.max << ")";
    }
    for (int i = 0; i < 1000; ++i) {
        const int wide = r.Range(INT_MIN, INT_MAX);
        ASSERT_LT(wide, INT_MAX);
        ASSERT_GE(r.Int(INT_MAX), 0);
    }
}

TEST(Random, DegenerateIntegerRangesGiveTheirLowerEnd) {
    Random r(3);
    EXPECT_EQ(r.Int(0), 0);
    EXPECT_EQ(r.Int(-4), 0);
    EXPECT_EQ(r.Int(INT_MIN), 0);
    EXPECT_EQ(r.Range(5, 5), 5);
    // Reversed integer bounds return the first argument, unlike the float version, which accepts
    // the bounds in either order.
    EXPECT_EQ(r.Range(5, 3), 5);
    EXPECT_EQ(r.Range(INT_MAX, INT_MIN), INT_MAX);
}

TEST(Random, PointsInsideTheUnitCircleAreUniform) {
    Random r(5);
    const int n = 40000;
    int innerHalf = 0, right = 0, top = 0;
    for (int i = 0; i < n; ++i) {
        const glm::vec2 p = r.InsideUnitCircle();
        ASSERT_LE(p.x * p.x + p.y * p.y, 1.0f) << p.x << ", " << p.y;
        // Compares squares to avoid a root: half the radius is 0.5, and 0.5 * 0.5 = 0.25.
        if (p.x * p.x + p.y * p.y <= 0.25f) ++innerHalf;
        if (p.x > 0) ++right;
        if (p.y > 0) ++top;
    }
    // Uniform over the area: a quarter of the points within half the radius (sampling the
    // radius uniformly would put half of them there), and balanced sides.
    EXPECT_NEAR(innerHalf / double(n), 0.25, 0.015);
    EXPECT_NEAR(right / double(n), 0.5, 0.015);
    EXPECT_NEAR(top / double(n), 0.5, 0.015);
}

}  // namespace
}  // namespace hive
