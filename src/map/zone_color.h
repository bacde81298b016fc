#pragma once

#include <cstdint>
#include <string>

#include "platform/reflect.h"

namespace hive {

// The colour of a flower zone, of its flowers and pieces, and of the beehive it becomes. The
// enumerator names are part of asset names ("Petal_Purple", "BeehiveDataPurple"), so renaming one
// breaks the data.
enum class ZoneColor : int32_t { Yellow = 0, Purple = 1, Orange = 2, Green = 3, Blue = 4 };

}  // namespace hive

HIVE_ENUM(hive::ZoneColor, Yellow, Purple, Orange, Green, Blue)

namespace hive {

// "Purple" for ZoneColor::Purple; empty for a value outside the enumeration (a bad cast).
inline std::string ZoneColorName(ZoneColor color) {
    const char* name = EnumInfoOf<ZoneColor>().NameOf(static_cast<int>(color));
    return name ? name : "";
}

}  // namespace hive
