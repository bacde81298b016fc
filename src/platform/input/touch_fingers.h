#pragma once
// The touch toolkit's view of the touches: one Finger per touch, with where it started,
// where it was last frame, whether it went down on the UI, and whether its lift was a tap.
// TouchFingers updates them every frame right after Input and the UI have seen the
// touches, and tells listeners when fingers go down, lift and tap.
//
// A tap is a finger that lifts (not canceled) within tapSeconds of going down (as the press
// and the lift happened, whatever the frame rate), having
// strayed no more than tapTravel (a share of the screen's shorter side) from where it
// started. A tap that started on the UI, or lifts over it, is the UI's: the finger's
// tapOverUI is set, and tap-to-select objects behind the UI ignore it.
#include <memory>
#include <vector>

#include "platform/engine.h"

namespace hive {

struct Finger {
    int index = 0;  // the touch's finger id
    Vec2 startScreenPosition{0.0f};
    Vec2 lastScreenPosition{0.0f};  // where it was last frame (where it is, on its first)
    Vec2 screenPosition{0.0f};
    double startTime = 0;  // unscaled
    float age = 0;         // seconds held: from its press to its lift (or to now), as they happened
    bool startedOverUI = false;
    bool down = true;  // false in the frame it lifts, its last
    bool tap = false;  // lifted this frame as a tap
    bool tapOverUI = false;

    Vec2 ScreenDelta() const { return screenPosition - lastScreenPosition; }
    Vec2 SwipeScreenDelta() const { return screenPosition - startScreenPosition; }
};

class TouchFingers : public EngineService {
  public:
    explicit TouchFingers(Engine& engine);

    float tapSeconds = 0.3f;
    float tapTravel = 0.03f;

    // This frame's fingers in the order they went down, the ones lifting this frame included.
    // Pointers stay valid until the next frame's input.
    const std::vector<std::unique_ptr<Finger>>& fingers() const { return _fingers; }
    const Finger* FindFinger(int index) const;

    Event<const Finger&> fingerDown;
    Event<const Finger&> fingerUp;
    Event<const Finger&> fingerTapped;

  private:
    void OnTouchesUpdated();

    Engine& _engine;
    std::vector<std::unique_ptr<Finger>> _fingers;
    Subscription _touches;
};

// Where a set of fingers is now, and where it was last frame: their average position.
Vec2 ScreenCenter(const std::vector<const Finger*>& fingers);
Vec2 LastScreenCenter(const std::vector<const Finger*>& fingers);
// How far the fingers spread around their centre: the average distance to it.
float ScreenSpread(const std::vector<const Finger*>& fingers);
float LastScreenSpread(const std::vector<const Finger*>& fingers);
// The factor by which the spread of the fingers changed since last frame: above 1 when
// they move apart. Exactly 1 with fewer than two fingers or when the spread did not change.
float PinchScale(const std::vector<const Finger*>& fingers);

}  // namespace hive
