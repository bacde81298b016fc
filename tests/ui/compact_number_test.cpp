/*
 * Checks how numbers are shortened with a "k" for the popups and for the counters, which differ in
 * the value where shortening starts.
 */
#include "ui/compact_number.h"

#include <gtest/gtest.h>

namespace hive {
namespace {

TEST(CompactNumber, PopupAndDisplayThresholds) {
    struct Case {
        int32_t value;
        const char* popup;
        const char* display;
    };
    // Digits are cut, not rounded: 1999 gives "1.9k". The two thresholds part at exactly 1000,
    // where the popup shortens and the display does not until 1001.
    const Case cases[] = {
        {0, "0", "0"},          {999, "999", "999"},       {1000, "1.0k", "1000"},
        {1001, "1.0k", "1.0k"}, {1099, "1.0k", "1.0k"},    {1250, "1.2k", "1.2k"},
        {1999, "1.9k", "1.9k"}, {12345, "12.3k", "12.3k"}, {2147483647, "2147483.6k", "2147483.6k"},
        {-5, "-5", "-5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompactNumber(c.value, kPopupCompactThreshold), c.popup) << c.value;
        EXPECT_EQ(CompactNumber(c.value, kDisplayCompactThreshold), c.display) << c.value;
    }
}

}  // namespace
}  // namespace hive
