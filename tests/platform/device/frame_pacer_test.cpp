#include "platform/device/frame_pacer.h"

#include <gtest/gtest.h>

#include <limits>

namespace hive {
namespace {

TEST(FramePacer, RefreshRatesTheDisplayCannotHaveMeanSixtyHertz) {
    const struct {
        double reported;
        double used;
    } cases[] = {
        {0, 60},
        {-30, 60},
        {std::numeric_limits<double>::quiet_NaN(), 60},
        {std::numeric_limits<double>::infinity(), 60},
        {1e9, 60},
        {5, 60},
        {75, 75},
        {144, 144},
    };
    for (const auto& c : cases) {
        FramePacer pacer(c.reported);
        EXPECT_DOUBLE_EQ(pacer.refreshRate(), c.used) << c.reported;
    }
}

TEST(FramePacer, WithoutVsyncFramesKeepToTheRefreshRate) {
    FramePacer pacer(50);  // 20 ms a frame
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(1.000, false), 0.020, 1e-9);
    // A frame that took 5 ms of the next 20 waits out the other 15; the pace does not drift.
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(1.025, false), 0.015, 1e-9);
    // Slightly late: no wait, and the frame after is still due on the beat.
    EXPECT_DOUBLE_EQ(pacer.WaitBeforeNextFrame(1.061, false), 0.0);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(1.065, false), 0.015, 1e-9);
    // Far behind (a long stop): it starts again from now instead of rushing frames.
    EXPECT_DOUBLE_EQ(pacer.WaitBeforeNextFrame(3.000, false), 0.0);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(3.001, false), 0.019, 1e-9);
}

TEST(FramePacer, AStillScreenSlowsToTheIdlePaceAndInputBringsItBack) {
    FramePacer pacer(60);
    double now = 0;
    now += pacer.WaitBeforeNextFrame(now, false);
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(now, true), 1.0 / FramePacer::kIdleHz, 1e-9);
    now += 1.0 / FramePacer::kIdleHz;
    EXPECT_NEAR(pacer.WaitBeforeNextFrame(now, true), 1.0 / FramePacer::kIdleHz, 1e-9);
    // Woken early by a touch: the next frame is at most one refresh away.
    EXPECT_LE(pacer.WaitBeforeNextFrame(now + 0.01, false), 1.0 / 60 + 1e-9);
}

TEST(FramePacer, ASwapThatWaitsForTheDisplayIsLeftToPace) {
    FramePacer pacer(60);
    for (int i = 0; i < 5; ++i) pacer.SwapTook(0.0002);  // a virtual display: the swap is a copy
    EXPECT_FALSE(pacer.vsyncPaces());
    EXPECT_GT(pacer.WaitBeforeNextFrame(1.0, false), 0.0);
    for (int i = 0; i < 40; ++i) pacer.SwapTook(0.012);  // blocked for most of a frame
    EXPECT_TRUE(pacer.vsyncPaces());
    EXPECT_DOUBLE_EQ(pacer.WaitBeforeNextFrame(1.01, false), 0.0);
    // A frame that ends without a swap (not drawn, or shown in part) has nothing to wait for it.
    EXPECT_GT(pacer.WaitBeforeNextFrame(1.011, false, false), 0.01);
    // Still paced by the idle rule when the picture stands still.
    EXPECT_GT(pacer.WaitBeforeNextFrame(1.04, true), 0.05);
    // One slow swap among quick ones (the window dragged) is not vsync.
    FramePacer other(60);
    other.SwapTook(0.5);
    for (int i = 0; i < 40; ++i) other.SwapTook(0.0002);
    EXPECT_FALSE(other.vsyncPaces());
}

}  // namespace
}  // namespace hive
