#pragma once
// Settings: engine settings made once on an island's first frame. The tween engine is sized for
// a busy island (every bee's trip is a sequence of tweens) so that it never grows in play.
#include "platform/engine.h"

namespace hive {

class Settings : public Component {
    HIVE_COMPONENT(Settings)
  public:
    static constexpr int kTweenCapacity = 2048;
    static constexpr int kSequenceCapacity = 2048;

    void Start() override;
};

}  // namespace hive
