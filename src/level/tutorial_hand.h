#pragma once
// TutorialHand: the pointing hand on a hint screen, acting out the gesture the hint asks for.
// With a target it drags from one map point to the other, again and again (press, slide,
// lift, pause); without one it taps on its point. The points are map objects projected to
// the screen every frame. Its image's rectangle should have its pivot at the fingertip.
#include "platform/engine.h"

namespace hive {

class TutorialHand : public Component {
    HIVE_COMPONENT(TutorialHand)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_from", _from);
        v("_to", _to);
        v("_seconds", _seconds);
        v("_pause", _pause);
    }
    void OnEnable() override { _elapsed = 0.0f; }
    void Update() override;

    // Where the fingertip is along its gesture, 0 to 1, for a time into the loop.
    float Progress(float elapsed) const;

  private:
    Ref<GameObject> _from;
    Ref<GameObject> _to;
    float _seconds = 1.2f;
    float _pause = 0.5f;
    float _elapsed = 0.0f;
    Vec3 _restScale{0.0f};
};

}  // namespace hive
