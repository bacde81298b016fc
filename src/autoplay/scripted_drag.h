#pragma once
// ScriptedDrag: one finger played frame by frame through the input layer, the way a player's
// finger reaches the game: down at a world point, through other points one frame each, up.
// Points are projected through the main camera at the moment each frame's report is queued,
// so a camera that moves during the drag is followed as a real finger would be.
//
//   ScriptedDrag(0).Press(a).MoveTo(k).MoveTo(b).Release().Run(game.engine());
//
// Run steps the engine itself. A caller with its own frame loop (the autoplayer, a test that
// plays two fingers at once) calls QueueNext before each frame until it returns false.
//
// A finger can also go down at a screen pixel (PressAt), for taps on buttons of the HUD.
#include <vector>

#include "platform/engine.h"
#include "platform/input/input.h"

namespace hive {

class ScriptedDrag {
  public:
    explicit ScriptedDrag(int fingerId = 0) : _fingerId(fingerId) {}

    // The finger goes down: one frame.
    ScriptedDrag& Press(const Vec3& world) { return Add(Kind::Down, world); }
    // The finger goes down at a screen pixel (origin bottom left): one frame.
    ScriptedDrag& PressAt(Vec2 px) { return Add(Kind::DownPx, Vec3(px, 0.0f)); }
    // The finger slides to a screen pixel: one frame.
    ScriptedDrag& MoveToAt(Vec2 px) { return Add(Kind::MovePx, Vec3(px, 0.0f)); }
    // The finger slides to the point: one frame.
    ScriptedDrag& MoveTo(const Vec3& world) { return Add(Kind::Move, world); }
    // Every point in turn, one frame each.
    ScriptedDrag& Through(const std::vector<Vec3>& points) {
        for (const Vec3& p : points) MoveTo(p);
        return *this;
    }
    // The finger rests where it is for that many frames.
    ScriptedDrag& Hold(int frames) {
        for (int i = 0; i < frames; ++i) Add(Kind::Rest, Vec3(0.0f));
        return *this;
    }
    // The finger lifts where it is. The lift is seen in the next frame (the touch ends) and the
    // touch is gone in the one after, so a release takes two frames.
    ScriptedDrag& Release() {
        Add(Kind::Up, Vec3(0.0f));
        return Add(Kind::Rest, Vec3(0.0f));
    }

    // A tap: down, then up where it went down (three frames in all).
    ScriptedDrag& Tap(const Vec3& world) { return Press(world).Release(); }
    ScriptedDrag& TapAt(Vec2 px) { return PressAt(px).Release(); }

    // Queues this frame's report; false once the script has no frame left.
    bool QueueNext(Engine& engine) {
        if (_next >= _steps.size()) return false;
        const Step& step = _steps[_next++];
        Input& input = engine.Service<Input>();
        switch (step.kind) {
            case Kind::Down:
                input.TouchDownAtWorld(_fingerId, step.world);
                _at = step.world;
                _onScreen = false;
                break;
            case Kind::DownPx:
                input.TouchDown(_fingerId, Vec2(step.world));
                _at = step.world;
                _onScreen = true;
                break;
            case Kind::Move:
                input.TouchMoveToWorld(_fingerId, step.world);
                _at = step.world;
                _onScreen = false;
                break;
            case Kind::MovePx:
                input.TouchMove(_fingerId, Vec2(step.world));
                _at = step.world;
                _onScreen = true;
                break;
            case Kind::Up:
                if (_onScreen)
                    input.TouchUp(_fingerId, Vec2(_at));
                else
                    input.TouchUpAtWorld(_fingerId, _at);
                break;
            case Kind::Rest:
                break;
        }
        return true;
    }

    // Plays the rest of the script, one engine frame per step.
    void Run(Engine& engine) {
        while (QueueNext(engine)) engine.Step();
    }

    bool done() const { return _next >= _steps.size(); }
    int framesLeft() const { return static_cast<int>(_steps.size() - _next); }

  private:
    enum class Kind { Down, DownPx, Move, MovePx, Up, Rest };
    struct Step {
        Kind kind;
        Vec3 world;
    };
    ScriptedDrag& Add(Kind kind, const Vec3& world) {
        _steps.push_back({kind, world});
        return *this;
    }

    int _fingerId;
    std::vector<Step> _steps;
    size_t _next = 0;
    Vec3 _at{0.0f};
    bool _onScreen = false;  // the finger went down at a pixel, not a world point
};

}  // namespace hive
