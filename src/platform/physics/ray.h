#pragma once
#include "platform/types.h"

namespace hive {

// A half-line: casts measure distances along a unit direction from origin.
struct Ray {
    Vec3 origin{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace hive
