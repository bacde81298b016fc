#pragma once
// Input: the touches on the screen. The device backend (and tests, and the autoplayer)
// report fingers going down, moving and lifting as they happen; the reports wait in a
// queue and are applied at the start of the next frame, so that everything in one frame
// sees the same set of touches.
//
// A frame shows each finger at most one step further: a finger that goes down is Began
// for one frame, then Moved or Stationary, then Ended (or Canceled) for one frame before
// it leaves the list. Reports that would skip a step wait for the next frame, so even a
// tap shorter than a frame is seen going down and then lifting. Moves within one frame
// add up into one Moved step. Positions are screen pixels, origin at the bottom left.
//
// Each report carries the moment it happened, so how long a finger was held is the time
// between its press and its lift, not a count of frames: a tap on a phone running at five
// frames a second is as short as on one running at sixty. In a window the moment is the
// wall clock's; on a fixed step (tests, headless runs) it is the frame's own time, so runs
// repeat exactly, unless the caller gives one (a test playing a tap between two frames).
//
// The raw touches are never filtered: what the UI takes is flagged by the touch toolkit
// (TouchFingers), and code that polls Input still sees every finger.
#include <deque>
#include <vector>

#include "platform/engine.h"

namespace hive {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{0.0f};
    Vec2 deltaPosition{0.0f};  // since the last frame
    Vec2 startPosition{0.0f};
    double startTime = 0;   // unscaled time of the frame it began
    double pressedAt = 0;   // report time of the press (ReportTime's clock)
    double liftedAt = 0;    // report time of the lift, once it has lifted
    float heldSeconds = 0;  // press to lift, or to this frame while still down
};

class Input : public EngineService {
  public:
    explicit Input(Engine& engine) : _engine(engine) {}

    // Touches of this frame, in the order their fingers went down.
    int touchCount() const { return static_cast<int>(_touches.size()); }
    const Touch& GetTouch(int index) const { return _touches[static_cast<size_t>(index)]; }
    const std::vector<Touch>& touches() const { return _touches; }
    const Touch* FindTouch(int fingerId) const;
    // A finger is down, lifts this frame, or has reports waiting for the next frame: what they
    // reported is in pixels of the screen as it is, so the screen should keep its size.
    bool touchesInPlay() const { return !_touches.empty() || !_queue.empty(); }

    // Reports from the device, applied at the next frame. Reports for fingers that are not
    // down (a move or lift without a press) are dropped; a second press of a finger that is
    // down counts as a move.
    void TouchDown(int fingerId, Vec2 px) { TouchDown(fingerId, px, ReportTime()); }
    void TouchMove(int fingerId, Vec2 px) { TouchMove(fingerId, px, ReportTime()); }
    void TouchUp(int fingerId, Vec2 px) { TouchUp(fingerId, px, ReportTime()); }
    void TouchCancel(int fingerId);
    // The same at a given report time, in ReportTime's clock.
    void TouchDown(int fingerId, Vec2 px, double at);
    void TouchMove(int fingerId, Vec2 px, double at);
    void TouchUp(int fingerId, Vec2 px, double at);
    // Now, in the clock reports are stamped with: the wall clock in seconds when the engine
    // runs on real time, the frame's unscaled time on a fixed step.
    double ReportTime() const;
    // A replay's clock: from now on ReportTime says `seconds` instead of reading a clock, until
    // the replay sets the next moment it recorded.
    void SetReplayedTime(double seconds);
    // Lifts every finger as canceled (the window lost focus).
    void CancelAll();

    // The same at a world point, through the main camera; false (and nothing queued) when
    // there is no camera.
    bool TouchDownAtWorld(int fingerId, const Vec3& world);
    bool TouchMoveToWorld(int fingerId, const Vec3& world);
    bool TouchUpAtWorld(int fingerId, const Vec3& world);

    // Raised once a frame, right after the queued reports were applied, before any Start
    // or Update: the UI and the touch toolkit read the touches here.
    Event<> touchesUpdated;

    void OnFrame(FramePhase phase) override;

  private:
    enum class Kind { Down, Move, Up, Cancel };
    struct Report {
        Kind kind;
        int fingerId;
        Vec2 position;
        double at;
    };
    Touch* Find(int fingerId);
    // False when the report has to wait for the next frame.
    bool Apply(const Report& r);
    bool WorldToScreen(const Vec3& world, Vec2& px) const;

    Engine& _engine;
    std::vector<Touch> _touches;
    std::deque<Report> _queue;
    bool _replayed = false;
    double _replayedTime = 0;
};

}  // namespace hive
