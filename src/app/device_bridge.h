#pragma once
// DeviceBridge: what the window reports, turned into engine calls. Touches go to Input
// (applied at the next frame, like every other touch source); a resize sets the Screen;
// losing focus pauses the game (time scale 0) and commits the store at once, because a
// phone may kill a backgrounded game without warning; focus regained restores the time
// scale that was set before; the player's pause (Esc) stops time the same way until asked
// again; a quit request is remembered for the loop to end on.
//
// A paused game shows it (GamePause, which the pause layer reads). A lost focus leaves the game
// paused when the focus comes back, so that nobody returns to a game already running: the first
// tap or Esc goes on, and that tap (its finger down, moves and lift) reaches nothing else.
#include <limits>

#include "platform/device/touch_sink.h"
#include "platform/engine.h"

namespace hive {

class DeviceBridge : public DeviceListener {
  public:
    explicit DeviceBridge(Engine& engine) : _engine(engine) {}

    void TouchDown(int fingerId, glm::vec2 px) override;
    void TouchMove(int fingerId, glm::vec2 px) override;
    void TouchUp(int fingerId, glm::vec2 px) override;
    void EventTime(double seconds) override { _eventAt = seconds; }
    void FocusChanged(bool focused) override;
    void Resized(glm::ivec2 drawablePixels) override;
    void QuitRequested() override;
    void PauseToggled() override;

    bool quitRequested() const { return _quit; }
    bool focused() const { return _focused; }
    // Paused by the player (Esc) or by losing focus.
    bool paused() const { return !_focused || _pausedByPlayer; }

  private:
    void PauseChanged(bool wasPaused);

    Engine& _engine;
    bool _quit = false;
    bool _focused = true;
    bool _pausedByPlayer = false;
    // The finger whose touch ended the pause, until it lifts; -1 for none.
    int _swallowedFinger = -1;
    float _scaleBeforePause = 1.0f;
    double _eventAt = std::numeric_limits<double>::quiet_NaN();
    // The time to stamp a report with: the event's own, or now.
    double ReportTime() const;
};

}  // namespace hive
