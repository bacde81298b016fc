#pragma once
// AnalyticsEvents: counts the level starts in "Sessions" and tells the publisher's kit
// (HalvexManager) when a level starts, on every island's first frame, when its last zone is
// cleared, and when it ends, as the next island is bought. The count of starts is progress: the wipe at an
// island change keeps it (SaveLoadSystem), whichever of the two runs first.
#include "platform/engine.h"

namespace hive {

class AnalyticsEvents : public Component {
    HIVE_COMPONENT(AnalyticsEvents)
  public:
    void OnCreate() override;
    void OnDestroy() override;
    void Start() override;

  private:
    void SendAnalyticsLevelStart();
    void SendAnalyticsLevelEnd();
    void OnLevelEnded();
    void OnLevelCleared();

    Subscription _levelEnded;
    Subscription _levelCleared;
};

}  // namespace hive
