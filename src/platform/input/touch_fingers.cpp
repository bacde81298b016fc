#include "platform/input/touch_fingers.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/screen.h"
#include "platform/input/input.h"
#include "platform/ui/ui_system.h"

namespace hive {

TouchFingers::TouchFingers(Engine& engine) : _engine(engine) {
    // The UI looks at the touches first, so that its marks are there when fingers are made.
    engine.Service<UiSystem>();
    _touches = engine.Service<Input>().touchesUpdated.Subscribe([this] { OnTouchesUpdated(); });
}

const Finger* TouchFingers::FindFinger(int index) const {
    for (const auto& f : _fingers)
        if (f->index == index) return f.get();
    return nullptr;
}

void TouchFingers::OnTouchesUpdated() {
    const Input& input = _engine.Service<Input>();
    const UiSystem& ui = _engine.Service<UiSystem>();
    const Vec2 screen = _engine.Service<Screen>().size();
    const float travel = tapTravel * std::min(screen.x, screen.y);

    _fingers.erase(std::remove_if(_fingers.begin(), _fingers.end(),
                                  [&](const std::unique_ptr<Finger>& f) {
                                      return !f->down || input.FindTouch(f->index) == nullptr;
                                  }),
                   _fingers.end());
    std::vector<Finger*> began, lifted, tapped;
    for (const Touch& t : input.touches()) {
        Finger* f = nullptr;
        for (auto& existing : _fingers)
            if (existing->index == t.fingerId) f = existing.get();
        if (!f) {
            auto made = std::make_unique<Finger>();
            f = made.get();
            f->index = t.fingerId;
            f->startScreenPosition = t.startPosition;
            // A touch first seen after it began (the toolkit came later) counts from here on.
            f->screenPosition = t.position - t.deltaPosition;
            f->startTime = t.startTime;
            f->startedOverUI = ui.StartedOverUI(t.fingerId);
            _fingers.push_back(std::move(made));
            began.push_back(f);
        }
        f->lastScreenPosition = f->screenPosition;
        f->screenPosition = t.position;
        // Held time comes from when the press and the lift happened, not from frames: a slow
        // frame neither stretches a tap past its limit nor loses one.
        f->age = t.heldSeconds;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            f->down = false;
            lifted.push_back(f);
            const Vec2 strayed = f->SwipeScreenDelta();
            f->tap = t.phase == TouchPhase::Ended && f->age <= tapSeconds &&
                     glm::dot(strayed, strayed) <= travel * travel;
            if (f->tap) {
                f->tapOverUI = f->startedOverUI || ui.IsPointerOverUI(f->screenPosition);
                tapped.push_back(f);
            }
        }
    }
    for (Finger* f : began) fingerDown.Raise(*f);
    for (Finger* f : tapped) fingerTapped.Raise(*f);
    for (Finger* f : lifted) fingerUp.Raise(*f);
}

namespace {
// The pick function chooses which position is averaged, so this frame and last frame share the
// same arithmetic.
template <class Pick>
Vec2 Center(const std::vector<const Finger*>& fingers, Pick pick) {
    if (fingers.empty()) return Vec2(0.0f);
    Vec2 sum(0.0f);
    for (const Finger* f : fingers) sum += pick(*f);
    return sum / static_cast<float>(fingers.size());
}
template <class Pick>
float Spread(const std::vector<const Finger*>& fingers, Pick pick) {
    if (fingers.empty()) return 0.0f;
    const Vec2 c = Center(fingers, pick);
    float sum = 0.0f;
    // Two fingers at x 100 and 300 have their centre at 200 and lie 100 from it, so the spread is
    // 100, half their distance.
    for (const Finger* f : fingers) sum += glm::length(pick(*f) - c);
    return sum / static_cast<float>(fingers.size());
}
Vec2 Now(const Finger& f) {
    return f.screenPosition;
}
Vec2 Last(const Finger& f) {
    return f.lastScreenPosition;
}
}  // namespace

Vec2 ScreenCenter(const std::vector<const Finger*>& fingers) {
    return Center(fingers, Now);
}
Vec2 LastScreenCenter(const std::vector<const Finger*>& fingers) {
    return Center(fingers, Last);
}
float ScreenSpread(const std::vector<const Finger*>& fingers) {
    return Spread(fingers, Now);
}
float LastScreenSpread(const std::vector<const Finger*>& fingers) {
    return Spread(fingers, Last);
}

float PinchScale(const std::vector<const Finger*>& fingers) {
    if (fingers.size() < 2) return 1.0f;
    const float now = ScreenSpread(fingers), last = LastScreenSpread(fingers);
    // A zero spread, with the fingers on one spot, would make the ratio zero or infinite. Written
    // as a negated comparison, the test catches NaN as well.
    if (!(now > 0.0f) || !(last > 0.0f)) return 1.0f;
    // Fingers sliding together without spreading differ only by rounding: that is no pinch.
    if (std::abs(now - last) <= last * 1e-6f) return 1.0f;
    // A spread going from 100 to 150 gives 1.5.
    return now / last;
}

}  // namespace hive
