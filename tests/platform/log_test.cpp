/*
 * Checks that captured log lines can be counted by substring, with or without a minimum level, and
 * that stopping returns them.
 */
#include <gtest/gtest.h>

#include "platform/log.h"

namespace hive {
TEST(Log, CaptureCountsLinesAtOrAboveALevel) {
    Log::StartCapture();
    Log::Debug("zone FlowerZone_3 quiet");
    Log::Warn("zone FlowerZone_3 has no room");
    EXPECT_EQ(Log::CountContaining("FlowerZone_3"), 2);
    EXPECT_EQ(Log::CountContaining("FlowerZone_3", LogLevel::Warning), 1);
    EXPECT_EQ(Log::StopCapture().size(), 2u);
}
}  // namespace hive
