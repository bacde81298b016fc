#pragma once
// Haptics through the browser's vibration call (navigator.vibrate), where there is one:
// a short pulse for a medium impact, a longer one for a heavy one. Impacts are recorded
// as on the desktop either way.
#include "platform/device/haptics.h"

namespace hive {

class WebHaptics final : public Haptics {
  protected:
    void Play(HapticImpact impact) override;
};

}  // namespace hive
