#include "ui/compact_number.h"

namespace hive {

std::string CompactNumber(int32_t value, int32_t threshold) {
    // Amounts are never negative in play; one that is reads in full rather than as a
    // thousands figure with a stray sign.
    if (value < threshold || value < 0) return std::to_string(value);
    return std::to_string(value / 1000) + "." + std::to_string((value % 1000) / 100) + "k";
}

}  // namespace hive
