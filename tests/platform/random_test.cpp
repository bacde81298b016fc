#include <gtest/gtest.h>

#include "platform/random.h"

namespace hive {
namespace {

TEST(Random, ASeedGivesTheSameSequenceEverywhere) {
    // Pinned values: our own generator and distributions, so no compiler or standard
    // library changes them. A change here means seeded runs replay differently.
    Random r(42);
    EXPECT_EQ(r.NextU32(), 0x68D5E177u);
    EXPECT_EQ(r.NextU32(), 0x0C60432Fu);
    EXPECT_EQ(r.NextU32(), 0x43E914B9u);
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
    const float swapped = r.Range(2.0f, 1.0f);
    EXPECT_TRUE(swapped >= 1.0f && swapped <= 2.0f);
}

}  // namespace
}  // namespace hive
