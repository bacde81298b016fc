#include "platform/device/haptics.h"

#include "platform/log.h"

namespace hive {

const char* HapticImpactName(HapticImpact impact) {
    switch (impact) {
        case HapticImpact::Medium:
            return "Medium";
        case HapticImpact::Heavy:
            return "Heavy";
    }
    return "?";
}

void Haptics::Impact(HapticImpact impact) {
    // Bounded: a session that buzzes for hours must not grow without end.
    if (_recorded.size() >= 4096) _recorded.erase(_recorded.begin(), _recorded.begin() + 2048);
    _recorded.push_back(impact);
    Log::Debug(Str("haptics: ", HapticImpactName(impact), " impact"));
    Play(impact);
}

}  // namespace hive
