#pragma once
// Tween: the short way for game code to reach the engine's TweenService (see
// tween_service.h for how tweens live, start, end and are dropped).
//
//   // a move, linear, then the next hop; a callback holds a Ref, never `this`: the bee may be
//   // gone by the time the move ends, and then the call is skipped
//   Ref<BeeMovement> self(this);
//   Tween::Move(this, target, 0.3f).SetEase(Ease::Linear).OnComplete([self] {
//       if (self) self->NextHop();
//   });
//
//   // a trip: legs that turn toward their ends as they start, a pause, then what comes next
//   SequenceHandle trip = Tween::Sequence();
//   for (Vec3 p : legs) trip.Append(Tween::Move(this, p, leg).SetEase(Ease::Linear).TurnOnStart(0.3f));
//   trip.AppendInterval(0.2f).OnComplete([self] {
//       if (self) self->OnTripEnded();
//   });
//
//   // a flower's shake, then its sinking
//   Tween::Kill(flower);
//   Ref<Flower> shaken(flower);
//   Tween::ShakeRotation(flower, 0.5f, 60.0f, 7, 80.0f).OnComplete([shaken] {
//       if (shaken) shaken->Sink();
//   });
//
//   // a tip that pulses until it is hidden
//   Tween::Scale(tip, 1.2f, 0.5f).SetLoops(-1);
//
//   // a UI mask opening (any class with sizeDelta() / SetSizeDelta(Vec2), e.g. RectTransform)
//   Ref<GameObject> panel(&gameObject());
//   Tween::Size(mask, Vec2(5000, 5000), duration).SetEase(ease).OnComplete([panel] {
//       if (panel) panel->SetActive(false);
//   });
//
// Targets: a GameObject, its Transform, any of its components, or a Ref<GameObject>; a
// transform tween drives that object's transform. Durations are seconds of game time.
#include "platform/tween/tween_service.h"

namespace hive {

struct Tween {
    static TweenService& Service() { return Engine::Current().Service<TweenService>(); }

    static TweenHandle Move(TweenTarget t, Vec3 worldPosition, float duration) {
        return Service().Move(t, worldPosition, duration);
    }
    static TweenHandle LocalMove(TweenTarget t, Vec3 localPosition, float duration) {
        return Service().LocalMove(t, localPosition, duration);
    }
    static TweenHandle Scale(TweenTarget t, Vec3 localScale, float duration) {
        return Service().Scale(t, localScale, duration);
    }
    static TweenHandle Scale(TweenTarget t, float uniformScale, float duration) {
        return Service().Scale(t, Vec3(uniformScale), duration);
    }
    static TweenHandle Rotate(TweenTarget t, Vec3 eulerDegrees, float duration) {
        return Service().Rotate(t, eulerDegrees, duration);
    }
    static TweenHandle LocalRotate(TweenTarget t, Vec3 localEulerDegrees, float duration) {
        return Service().LocalRotate(t, localEulerDegrees, duration);
    }
    static TweenHandle LookAt(TweenTarget t, Vec3 worldPoint, float duration) {
        return Service().LookAt(t, worldPoint, duration);
    }
    static TweenHandle ShakeRotation(TweenTarget t, float duration, Vec3 strengthDegrees, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true) {
        return Service().ShakeRotation(t, duration, strengthDegrees, vibrato, randomness, fadeOut);
    }
    static TweenHandle ShakeRotation(TweenTarget t, float duration, float strengthDegrees, int vibrato = 10,
                                     float randomness = 90, bool fadeOut = true) {
        return Service().ShakeRotation(t, duration, Vec3(strengthDegrees), vibrato, randomness, fadeOut);
    }
    static TweenHandle ShakeScale(TweenTarget t, float duration, Vec3 strength, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true) {
        return Service().ShakeScale(t, duration, strength, vibrato, randomness, fadeOut);
    }
    static TweenHandle ShakeScale(TweenTarget t, float duration, float strength, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true) {
        return Service().ShakeScale(t, duration, Vec3(strength), vibrato, randomness, fadeOut);
    }

    // The size of a UI rectangle: R is any component with Vec2 sizeDelta() const and
    // SetSizeDelta(Vec2) (RectTransform). The tween targets the component itself.
    template <class R>
    static TweenHandle Size(R* rect, Vec2 size, float duration) {
        return Service().Vec2Property(
            rect, [](Object* o) -> Vec2 { return static_cast<R*>(o)->sizeDelta(); },
            [](Object* o, Vec2 v) { static_cast<R*>(o)->SetSizeDelta(v); }, size, duration);
    }

    static SequenceHandle Sequence() { return Service().Sequence(); }

    // Stops every tween and sequence moving this object; see TweenService::Kill.
    static int Kill(TweenTarget object, bool complete = false) { return Service().Kill(object, complete); }
    static int KillAll() { return Service().KillAll(); }
    static void SetCapacity(int tweens, int sequences) { Service().SetCapacity(tweens, sequences); }
};

}  // namespace hive
