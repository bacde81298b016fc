#pragma once
// Turns SDL events into touches through the PointerMapper (which says how mouse, wheel,
// modifier drags and fingers become touches). It calls no SDL function, so tests feed it
// synthetic SDL_Event values (with the modifier state and timestamps they choose) and read
// the touches it reports. Mouse events SDL makes up from touches, and touches it makes up
// from the mouse, are ignored (they would count twice).
#include <SDL2/SDL.h>

#include <cstdint>
#include <glm/glm.hpp>

#include "platform/device/pointer_mapper.h"

namespace hive {

class SdlInputMapper {
  public:
    explicit SdlInputMapper(PinchSettings pinch = {}) : _pointers(pinch) {}

    // Window size in points (what SDL's mouse coordinates use) and in drawable pixels
    // (what touches report); they differ on high-DPI screens.
    void SetGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);

    // `modifiers` is the keyboard state when the event happened (SDL_GetModState()).
    void Handle(const SDL_Event& event, SDL_Keymod modifiers, DeviceListener& out);
    // Ends a wheel pinch that has been idle; `nowMs` on SDL's clock (SDL_GetTicks()).
    void Tick(uint32_t nowMs, DeviceListener& out);

    // Fingers currently down, for the pump and tests.
    int activeFingerCount() const { return _pointers.activeFingerCount(); }

  private:
    glm::vec2 MouseToPixels(int x, int y) const;
    glm::vec2 FingerToPixels(float x, float y) const;

    PointerMapper _pointers;
    glm::ivec2 _windowPoints{540, 960};
    glm::ivec2 _drawablePixels{540, 960};
};

}  // namespace hive
