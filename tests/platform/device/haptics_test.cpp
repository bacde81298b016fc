/*
 * Fires two impacts under log capture, then checks that the record keeps their order, that exactly
 * one log line names the heavy one, and that clearing empties the record.
 */
#include "platform/device/haptics.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace hive {
TEST(Haptics, ImpactsAreRecordedInOrderAndLogged) {
    Haptics haptics;
    Log::StartCapture();
    haptics.Impact(HapticImpact::Medium);
    haptics.Impact(HapticImpact::Heavy);
    EXPECT_EQ(haptics.recorded(), (std::vector<HapticImpact>{HapticImpact::Medium, HapticImpact::Heavy}));
    EXPECT_EQ(Log::CountContaining("haptics: Heavy"), 1);
    Log::StopCapture();
    haptics.ClearRecord();
    EXPECT_TRUE(haptics.recorded().empty());
}
}  // namespace hive
