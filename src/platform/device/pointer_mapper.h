#pragma once
// Turns pointers into touches, whatever reports them (SDL on the desktop, the browser's
// events on a phone), so every backend maps them alike. Positions come in drawable pixels
// with the origin at the bottom left; each backend converts its own coordinates first.
//
// - The left mouse button is finger 0 (down, moves while held, up).
// - Real touches are numbered from the lowest free id.
// - A pinch modifier (Ctrl or Shift) + left drag emulates a pinch: fingers 0 and 1 sit left
//   and right of the press point; dragging up spreads them (zoom in), down brings them
//   together. The spread doubles every PinchSettings::pixelsPerDoubling of vertical drag.
// - The mouse wheel emulates a pinch too: the first notch puts two fingers down around the
//   pointer and each notch scales their spread by wheelStep; they lift after wheelIdleMs
//   without a notch (Tick ends it).
// - LiftAll lifts every finger (focus lost, page hidden), so nothing stays pressed while
//   the game is paused.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/device/touch_sink.h"

namespace hive {

struct PinchSettings {
    float startSpread = 200.0f;        // pixels between the two emulated fingers at the start
    float pixelsPerDoubling = 200.0f;  // vertical modifier-drag that doubles the spread
    float wheelStep = 1.1f;            // spread factor per wheel notch
    uint32_t wheelIdleMs = 250;        // a wheel pinch ends this long after its last notch
};

class PointerMapper {
  public:
    explicit PointerMapper(PinchSettings pinch = {}) : _pinch(pinch) {}

    void MouseDown(glm::vec2 px, bool pinchModifier, DeviceListener& out);
    void MouseMove(glm::vec2 px, DeviceListener& out);
    void MouseUp(glm::vec2 px, DeviceListener& out);
    // Notches up (positive) zoom in; `nowMs` on the backend's clock, as Tick's. The wheel pinches
    // about the pointer, where it last was.
    void Wheel(float notches, uint32_t nowMs, DeviceListener& out);
    void SetScreenSize(glm::vec2 drawablePixels) { _screen = drawablePixels; }
    // `sourceId` is the backend's name for the touch, unique while it is down.
    void FingerDown(int64_t sourceId, glm::vec2 px, DeviceListener& out);
    void FingerMove(int64_t sourceId, glm::vec2 px, DeviceListener& out);
    void FingerUp(int64_t sourceId, glm::vec2 px, DeviceListener& out);
    void LiftAll(DeviceListener& out);
    // Ends a wheel pinch that has been idle.
    void Tick(uint32_t nowMs, DeviceListener& out);

    int activeFingerCount() const { return static_cast<int>(_fingers.size()); }

  private:
    enum class Owner { Mouse, Touch, DragPinch, WheelPinch };
    struct Finger {
        int id;
        Owner owner;
        int64_t sourceId;  // touches only
        glm::vec2 position;
    };

    bool IdFree(int id) const;
    int LowestFreeId() const;
    Finger* Find(Owner owner, int64_t sourceId = 0);
    void Press(int id, Owner owner, int64_t sourceId, glm::vec2 px, DeviceListener& out);
    void MoveFinger(Finger& f, glm::vec2 px, DeviceListener& out);
    void Release(Owner owner, int64_t sourceId, DeviceListener& out);
    void ReleaseAll(Owner owner, DeviceListener& out);
    void PlacePinch(Owner owner, DeviceListener& out);
    void StartPinch(Owner owner, glm::vec2 centre, DeviceListener& out);

    PinchSettings _pinch;
    std::vector<Finger> _fingers;
    glm::vec2 _lastMouse{0.0f};
    glm::vec2 _screen{0.0f};
    // The emulated pinch in progress (drag or wheel; never both).
    glm::vec2 _pinchCentre{0.0f};
    float _pinchSpread = 0.0f;
    float _dragStartY = 0.0f;
    uint32_t _lastWheelMs = 0;
};

}  // namespace hive
