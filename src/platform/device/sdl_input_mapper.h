#pragma once
// Turns SDL events into touches. It calls no SDL function, so tests feed it synthetic
// SDL_Event values (with the modifier state and timestamps they choose) and read the
// touches it reports.
//
// - The left mouse button is finger 0 (down, moves while held, up).
// - SDL finger events are real touches, numbered from the lowest free id.
// - Ctrl or Shift + left drag emulates a pinch: fingers 0 and 1 sit left and right of the
//   press point; dragging up spreads them (zoom in), down brings them together. The
//   spread doubles every PinchSettings::pixelsPerDoubling of vertical drag.
// - The mouse wheel emulates a pinch too: the first notch puts two fingers down around the
//   pointer and each notch scales their spread by wheelStep; they lift after wheelIdleMs
//   without a notch (Tick ends it).
// - Mouse events SDL makes up from touches, and touches it makes up from the mouse, are
//   ignored (they would count twice). Losing focus lifts every finger, so nothing stays
//   pressed while the game is paused.
#include <SDL2/SDL.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/device/touch_sink.h"

namespace hive {

struct PinchSettings {
    float startSpread = 200.0f;       // pixels between the two emulated fingers at the start
    float pixelsPerDoubling = 200.0f;  // vertical modifier-drag that doubles the spread
    float wheelStep = 1.1f;           // spread factor per wheel notch
    uint32_t wheelIdleMs = 250;       // a wheel pinch ends this long after its last notch
};

class SdlInputMapper {
public:
    explicit SdlInputMapper(PinchSettings pinch = {}) : _pinch(pinch) {}

    // Window size in points (what SDL's mouse coordinates use) and in drawable pixels
    // (what touches report); they differ on high-DPI screens.
    void SetGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels);

    // `modifiers` is the keyboard state when the event happened (SDL_GetModState()).
    void Handle(const SDL_Event& event, SDL_Keymod modifiers, DeviceListener& out);
    // Ends a wheel pinch that has been idle; `nowMs` on SDL's clock (SDL_GetTicks()).
    void Tick(uint32_t nowMs, DeviceListener& out);

    // Fingers currently down, for the pump and tests.
    int activeFingerCount() const { return static_cast<int>(_fingers.size()); }

private:
    enum class Owner { Mouse, Touch, DragPinch, WheelPinch };
    struct Finger {
        int id;
        Owner owner;
        SDL_FingerID sdlId;  // touches only
        glm::vec2 position;
    };

    glm::vec2 MouseToPixels(int x, int y) const;
    glm::vec2 FingerToPixels(float x, float y) const;
    int LowestFreeId() const;
    Finger* Find(Owner owner, SDL_FingerID sdlId = 0);
    void Press(int id, Owner owner, SDL_FingerID sdlId, glm::vec2 px, DeviceListener& out);
    void MoveFinger(Finger& f, glm::vec2 px, DeviceListener& out);
    void Release(Owner owner, SDL_FingerID sdlId, DeviceListener& out);
    void ReleaseAll(Owner owner, DeviceListener& out);
    void PlacePinch(Owner owner, DeviceListener& out);
    void StartPinch(Owner owner, glm::vec2 centre, DeviceListener& out);

    PinchSettings _pinch;
    glm::ivec2 _windowPoints{540, 960};
    glm::ivec2 _drawablePixels{540, 960};
    std::vector<Finger> _fingers;
    glm::vec2 _lastMouse{0.0f};
    // The emulated pinch in progress (drag or wheel; never both).
    glm::vec2 _pinchCentre{0.0f};
    float _pinchSpread = 0.0f;
    float _dragStartY = 0.0f;
    uint32_t _lastWheelMs = 0;
};

}  // namespace hive
