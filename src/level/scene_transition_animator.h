#pragma once
// SceneTransitionAnimator: the island opens behind a mask that grows from nothing over the
// view on the first frame; once it has covered everything the animator's object goes.
#include "platform/engine.h"
#include "platform/tween/ease.h"
#include "platform/ui/ui_image.h"

namespace hive {

class SceneTransitionAnimator : public Component {
    HIVE_COMPONENT(SceneTransitionAnimator)
  public:
    static constexpr float kOpenSize = 5000.0f;

    void Reflect(FieldVisitor& v) override {
        v("_mask", _mask);
        v("_duration", _duration);
        v("_ease", _ease);
    }
    void Start() override;

  private:
    Ref<UiImage> _mask;
    float _duration = 1.0f;
    Ease _ease = kDefaultEase;
};

}  // namespace hive
