/*
 * Passes the header's two capacities to the tween engine on Start.
 */
#include "level/settings.h"

#include "platform/tween/tween.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Settings);

void Settings::Start() {
    Tween::SetCapacity(kTweenCapacity, kSequenceCapacity);
}

}  // namespace hive
