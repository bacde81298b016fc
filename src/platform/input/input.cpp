#include "platform/input/input.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/camera/camera.h"
#include "platform/replay/recording.h"

namespace hive {

const Touch* Input::FindTouch(int fingerId) const {
    for (const Touch& t : _touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

Touch* Input::Find(int fingerId) {
    for (Touch& t : _touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

double Input::ReportTime() const {
    if (_replayed) return _replayedTime;
    if (_engine.time().fixedStep()) return _engine.time().unscaledTime();
    // Whole microseconds, so that a recording holds the moment exactly as an integer.
    using namespace std::chrono;
    return MicrosToSeconds(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void Input::SetReplayedTime(double seconds) {
    _replayed = true;
    _replayedTime = seconds;
}

// Every report is written to a recording as it is made, with its moment (the frame it waits
// for is the next one recorded), so a replay hands Input the same reports in the same order.
void Input::TouchDown(int fingerId, Vec2 px, double at) {
    if (RecordingWriter* r = _engine.recorder()) r->TouchDown(fingerId, px, at);
    _queue.push_back({Kind::Down, fingerId, px, at});
}
void Input::TouchMove(int fingerId, Vec2 px, double at) {
    if (RecordingWriter* r = _engine.recorder()) r->TouchMove(fingerId, px, at);
    _queue.push_back({Kind::Move, fingerId, px, at});
}
void Input::TouchUp(int fingerId, Vec2 px, double at) {
    if (RecordingWriter* r = _engine.recorder()) r->TouchUp(fingerId, px, at);
    _queue.push_back({Kind::Up, fingerId, px, at});
}
void Input::TouchCancel(int fingerId) {
    const double at = ReportTime();
    if (RecordingWriter* r = _engine.recorder()) r->TouchCancel(fingerId, at);
    _queue.push_back({Kind::Cancel, fingerId, Vec2(0.0f), at});
}

void Input::CancelAll() {
    const double at = ReportTime();  // one moment for all of them
    if (RecordingWriter* r = _engine.recorder()) r->CancelAll(at);
    _queue.clear();
    for (const Touch& t : _touches)
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)
            _queue.push_back({Kind::Cancel, t.fingerId, Vec2(0.0f), at});
}

bool Input::WorldToScreen(const Vec3& world, Vec2& px) const {
    const Camera* camera = Camera::main();
    if (!camera) {
        Log::Error("a touch at a world point needs a camera, and the scene has none");
        return false;
    }
    // Projected with the camera as it stands at this call, not as it stands when the report is
    // applied.
    px = Vec2(camera->WorldToScreenPoint(world));
    return true;
}

bool Input::TouchDownAtWorld(int fingerId, const Vec3& world) {
    Vec2 px;
    if (!WorldToScreen(world, px)) return false;
    TouchDown(fingerId, px);
    return true;
}

bool Input::TouchMoveToWorld(int fingerId, const Vec3& world) {
    Vec2 px;
    if (!WorldToScreen(world, px)) return false;
    TouchMove(fingerId, px);
    return true;
}

bool Input::TouchUpAtWorld(int fingerId, const Vec3& world) {
    Vec2 px;
    if (!WorldToScreen(world, px)) return false;
    TouchUp(fingerId, px);
    return true;
}

bool Input::Apply(const Report& r) {
    Touch* t = Find(r.fingerId);
    const bool lifted = t && (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled);
    switch (r.kind) {
        case Kind::Down:
            if (!t) {
                Touch n;
                n.fingerId = r.fingerId;
                n.phase = TouchPhase::Began;
                n.position = n.startPosition = r.position;
                n.startTime = _engine.time().unscaledTime();
                n.pressedAt = r.at;
                _touches.push_back(n);
                return true;
            }
            // Pressed again while it lifts this frame: a new touch, next frame.
            if (lifted || t->phase == TouchPhase::Began) return false;
            [[fallthrough]];
        case Kind::Move:
            if (!t || lifted) return true;
            if (t->phase == TouchPhase::Began) return false;
            t->deltaPosition += r.position - t->position;
            t->position = r.position;
            t->phase = TouchPhase::Moved;
            return true;
        case Kind::Up:
        case Kind::Cancel:
            if (!t || lifted) return true;
            if (t->phase == TouchPhase::Began) return false;
            if (r.kind == Kind::Up) {
                t->deltaPosition += r.position - t->position;
                t->position = r.position;
                t->phase = TouchPhase::Ended;
            } else {
                t->phase = TouchPhase::Canceled;
            }
            t->liftedAt = r.at;
            return true;
    }
    return true;
}

void Input::OnFrame(FramePhase phase) {
    if (phase != FramePhase::Input) return;
    _touches.erase(std::remove_if(_touches.begin(), _touches.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
                                  }),
                   _touches.end());
    for (Touch& t : _touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0.0f);
    }
    // A finger whose report waits keeps all its later reports waiting too, in order.
    std::vector<int> waiting;
    const size_t n = _queue.size();
    for (size_t i = 0; i < n; ++i) {
        Report r = _queue.front();
        _queue.pop_front();
        const bool blocked = std::find(waiting.begin(), waiting.end(), r.fingerId) != waiting.end();
        if (blocked || !Apply(r)) {
            if (!blocked) waiting.push_back(r.fingerId);
            _queue.push_back(r);
        }
    }
    const double now = ReportTime();
    if (RecordingWriter* r = _engine.recorder()) r->SetFrameClock(now);
    for (Touch& t : _touches) {
        const bool lifted = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // A report stamped before its press (clocks of two sources) holds for no time at all.
        const double held = (lifted ? t.liftedAt : now) - t.pressedAt;
        t.heldSeconds = held > 0 && std::isfinite(held) ? static_cast<float>(held) : 0.0f;
    }
    touchesUpdated.Raise();
}

}  // namespace hive
