#pragma once
// What the device reports to the engine. Input arrives as touches whatever the hardware:
// on a phone real fingers, on a desktop the mouse as finger 0 and an emulated two-finger
// pinch, so the game has one input path and tests drive it the same way. Positions are
// pixels of the drawable with the origin at the bottom left.
#include <glm/glm.hpp>

namespace hive {

class TouchSink {
  public:
    virtual ~TouchSink() = default;
    virtual void TouchDown(int fingerId, glm::vec2 px) = 0;
    virtual void TouchMove(int fingerId, glm::vec2 px) = 0;
    virtual void TouchUp(int fingerId, glm::vec2 px) = 0;
    // When the reports that follow happened, in seconds of the engine's steady clock, for a
    // backend whose events carry their own time (a browser's touch); NaN goes back to "now".
    // A slow frame delays the delivery of a touch, not its moment.
    virtual void EventTime(double seconds) {}
};

// Touches plus the life of the window. Losing focus is when the engine pauses (time scale
// 0) and commits the store, because a phone may kill a backgrounded game without warning.
class DeviceListener : public TouchSink {
  public:
    virtual void FocusChanged(bool focused) {}
    virtual void Resized(glm::ivec2 drawablePixels) {}
    virtual void QuitRequested() {}
    // The player asks to pause, or to go on (Esc on a desktop).
    virtual void PauseToggled() {}
};

}  // namespace hive
