#include "platform/device/draw_resolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace hive {
namespace {

// Feeds `seconds` of frames `ms` apart; returns how often the ratio changed.
int Play(DrawResolution& r, double ms, double seconds) {
    int changes = 0;
    for (double t = 0; t < seconds * 1000.0; t += ms) changes += r.Frame(ms) ? 1 : 0;
    return changes;
}

TEST(DrawResolution, DrawsAtMostTwoDevicePixelsPerCssPixelUnlessFull) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double device, drawn, full;
    } cases[] = {
        {3.0, 2.0, 3.0},    {2.625, 2.0, 2.625}, {2.0, 2.0, 2.0},  {1.5, 1.5, 1.5},
        {0.75, 0.75, 0.75}, {0.0, 1.0, 1.0},     {-2.0, 1.0, 1.0}, {nan, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        DrawResolution r;
        EXPECT_DOUBLE_EQ(r.Ratio(c.device), c.drawn) << c.device;
        r.SetFull(true);
        EXPECT_DOUBLE_EQ(r.Ratio(c.device), c.full) << c.device;
    }
}

TEST(DrawResolution, LongFramesLowerTheRatioStepByStepDownToOneAndQuickOnesBringItBack) {
    DrawResolution r;
    EXPECT_EQ(Play(r, 16.7, 10), 0) << "quick frames change nothing at the top";
    EXPECT_EQ(Play(r, 25.0, 10), 0) << "frames between quick and slow change nothing";

    EXPECT_EQ(Play(r, 80.0, 1.05), 1) << "one slow window, one step";
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 2.0 * DrawResolution::kStep);
    Play(r, 80.0, 30);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 1.0) << "never below a device pixel per CSS pixel";
    EXPECT_DOUBLE_EQ(r.Ratio(0.75), 0.75) << "nor above the device's own ratio";

    // Quick frames raise it a step only after a few windows in a row, so a moment's calm on a
    // busy island does not make it hop up and down.
    Play(r, 10.0, 1.5);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 1.0);
    Play(r, 10.0, 3.0);
    EXPECT_GT(r.Ratio(3.0), 1.0);
    Play(r, 10.0, 60);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 2.0);
    EXPECT_DOUBLE_EQ(r.scale(), 1.0);
}

TEST(DrawResolution, APauseIsNotASlowFrameAndFullResolutionNeverLowers) {
    DrawResolution r;
    // A page back from the background: its first interval spans the whole time away.
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(r.Frame(5000.0));
    EXPECT_FALSE(r.Frame(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(r.Frame(-1.0));
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 2.0);

    Play(r, 80.0, 5);
    EXPECT_LT(r.Ratio(3.0), 2.0);
    r.SetFull(true);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 3.0) << "full resolution starts at every device pixel";
    EXPECT_EQ(Play(r, 200.0, 20), 0);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 3.0);
    r.SetFull(false);
    EXPECT_DOUBLE_EQ(r.Ratio(3.0), 2.0) << "back to the default cap, not to the lowered ratio";
}

}  // namespace
}  // namespace hive
