#include "platform/device/frame_pacer.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(FramePacer, ASwapThatBlocksForLongIsTakenForVsyncOnlyOnceItLasts) {
    FramePacer pacer(60);
    for (int i = 0; i < 5; ++i) pacer.SwapTook(0.0002);  // a virtual display: the swap is a copy
    EXPECT_FALSE(pacer.vsyncPaces());
    for (int i = 0; i < 40; ++i) pacer.SwapTook(0.012);  // blocked for most of a frame
    EXPECT_TRUE(pacer.vsyncPaces());
    // One slow swap among quick ones (the window dragged) is not vsync.
    FramePacer other(60);
    other.SwapTook(0.5);
    for (int i = 0; i < 40; ++i) other.SwapTook(0.0002);
    EXPECT_FALSE(other.vsyncPaces());
}

// The window loop on a simulated clock for ten seconds: each frame works, then swaps (a copy of a
// fixed cost, or a wait for the display's next refresh), then waits as the pacer says.
struct Loop {
    const char* name;
    double work;        // seconds of a frame before its swap
    double swapCopy;    // seconds the swap itself takes
    double displayHz;   // > 0: the swap also waits for the display's next refresh
    bool drawn = true;  // false: shown without a swap
};

int FramesInTenSeconds(const Loop& loop, double reportedHz) {
    FramePacer pacer(reportedHz);
    double now = 0;
    int frames = 0;
    while (now < 10) {
        now += loop.work;
        if (loop.drawn) {
            const double start = now;
            now += loop.swapCopy;
            if (loop.displayHz > 0) now = std::ceil(now * loop.displayHz - 1e-9) / loop.displayHz;
            pacer.SwapTook(now - start);
        }
        ++frames;
        now += pacer.WaitBeforeNextFrame(now, false, loop.drawn);
    }
    return frames;
}

TEST(FramePacer, NeverMoreFramesThanTheDisplayAsksWhateverTheSwapCosts) {
    const struct {
        Loop loop;
        double reportedHz;
        int least, most;
    } cases[] = {
        {{"quick swap, no vsync", 0.002, 0.0002, 0}, 60, 598, 601},
        // A software GL: the swap copies the picture for a good share of a frame, and returns.
        {{"long copy", 0.004, 0.006, 0}, 60, 598, 601},
        {{"copy of nearly a frame", 0.001, 0.0155, 0}, 60, 598, 601},
        {{"long copy at 144 Hz", 0.001, 0.004, 0}, 144, 1436, 1441},
        {{"shown in part, no swap", 0.003, 0, 0, false}, 60, 598, 601},
        // Real vsync: the loop runs at the display's refresh and never misses one for the pacer.
        {{"vsync", 0.004, 0.0002, 60}, 60, 598, 601},
        {{"vsync, heavy frames", 0.013, 0.0002, 60}, 60, 598, 601},
        {{"vsync, display slower than it says", 0.004, 0.0002, 59.94}, 60, 597, 601},
        {{"vsync on a display that cannot say", 0.004, 0.0002, 60}, 0, 598, 601},
        // A machine too slow for the rate plays as fast as it can.
        {{"slow frames", 0.03, 0.001, 0}, 60, 320, 324},
    };
    for (const auto& c : cases) {
        const int frames = FramesInTenSeconds(c.loop, c.reportedHz);
        EXPECT_GE(frames, c.least) << c.loop.name;
        EXPECT_LE(frames, c.most) << c.loop.name;
    }
}

}  // namespace
}  // namespace hive
