#pragma once
// The compact honey number: from the threshold on, whole thousands, a dot, the digit
// of hundreds and "k", both truncated (1250 reads 1.2k, 1999 reads 1.9k); below it
// the plain number. Popups start at 1000, the honey display at 1001.
#include <cstdint>
#include <string>

namespace hive {

inline constexpr int32_t kPopupCompactThreshold = 1000;
inline constexpr int32_t kDisplayCompactThreshold = 1001;

std::string CompactNumber(int32_t value, int32_t threshold);

}  // namespace hive
