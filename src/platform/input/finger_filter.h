#pragma once
// FingerFilter: picks which of this frame's fingers a gesture component listens to. It is
// a plain member of the component that owns it; its options are designer fields of that
// component (the owner's Reflect calls the filter's), under the names below.
//  - filter: every finger on the screen, or only the ones handed in with AddFinger.
//  - ignoreStartedOverGui: leave out fingers that went down on the UI.
//  - requiredFingerCount: when above 0, exactly that many fingers must pass, or none do.
//  - requireSelected / requiredSelectable: only while that tap-to-select object is
//    selected. The owner hands its object over once (UpdateRequiredSelectable), and a
//    filter that requires selection and names no object takes the one found there.
// Fingers lifting this frame never pass. The owner calls UpdateRequiredSelectable when it
// is created, which also starts the finger tracking before the first touch comes.
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/input/touch_fingers.h"

namespace hive {
enum class FingerFilterMode { AllFingers, ManuallyAddedFingers };
}  // namespace hive
HIVE_ENUM(hive::FingerFilterMode, AllFingers, ManuallyAddedFingers)

namespace hive {

class TapSelectable;

class FingerFilter {
  public:
    explicit FingerFilter(bool ignoreStartedOverGui = true) : ignoreStartedOverGui(ignoreStartedOverGui) {}

    FingerFilterMode filter = FingerFilterMode::AllFingers;
    bool ignoreStartedOverGui = true;
    int32_t requiredFingerCount = 0;
    bool requireSelected = false;
    Ref<TapSelectable> requiredSelectable;

    void Reflect(FieldVisitor& v);
    void UpdateRequiredSelectable(GameObject* owner);

    // Fingers for the ManuallyAddedFingers mode; a finger leaves the list when it lifts.
    void AddFinger(const Finger& finger);
    void RemoveFinger(const Finger& finger);
    void RemoveAllFingers() { _added.clear(); }

    // The fingers that pass this frame, in the order they went down.
    std::vector<const Finger*> GetFingers();

  private:
    std::vector<std::pair<int, double>> _added;  // finger id and start time: ids are reused
};

}  // namespace hive
