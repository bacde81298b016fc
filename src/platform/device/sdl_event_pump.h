#pragma once
// Once a frame, drains SDL's event queue into a DeviceListener through SdlInputMapper,
// keeping the mapper's idea of the window geometry current across resizes and DPI
// changes. The only part of input that needs a real SDL; the mapping itself is tested
// without one.
#include "platform/device/sdl_input_mapper.h"
#include "platform/device/sdl_window.h"

namespace hive {

class SdlEventPump {
  public:
    explicit SdlEventPump(SdlWindow& window, PinchSettings pinch = {});
    // Returns how many events there were: any at all (a touch, an uncovered window) means the
    // picture may need drawing again.
    int Pump(DeviceListener& out);
    // Waits up to `seconds` for the next event, leaving it queued for the next Pump.
    void WaitForEvent(double seconds);
    SdlInputMapper& mapper() { return _mapper; }

  private:
    void UpdateGeometry();
    SdlWindow& _window;
    SdlInputMapper _mapper;
};

}  // namespace hive
