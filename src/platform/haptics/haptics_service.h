#pragma once
// HapticsService: where game code sends its haptic impacts.
//   Engine::Current().Service<HapticsService>().Impact(HapticImpact::Heavy);
// Behind it is a Haptics device: on the desktop (and in tests) the recorder, which keeps
// every impact in order and logs it at debug level; a phone build would put its vibrator
// there with SetDevice.
#include <memory>

#include "platform/device/haptics.h"
#include "platform/engine.h"

namespace hive {

class HapticsService : public EngineService {
  public:
    explicit HapticsService(Engine&) : _device(std::make_unique<Haptics>()) {}

    void Impact(HapticImpact impact) { _device->Impact(impact); }
    const std::vector<HapticImpact>& recorded() const { return _device->recorded(); }
    void ClearRecord() { _device->ClearRecord(); }

    Haptics& device() { return *_device; }
    // A null device keeps the one there.
    void SetDevice(std::unique_ptr<Haptics> device) {
        if (device) _device = std::move(device);
    }

  private:
    std::unique_ptr<Haptics> _device;
};

}  // namespace hive
