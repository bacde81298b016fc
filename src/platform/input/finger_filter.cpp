/*
 * Narrows the tracked fingers to the ones a gesture may use, worked out afresh from TouchFingers
 * on each GetFingers call. Fingers added by hand are held as id and start time rather than as
 * pointers, so an entry whose finger has gone stops matching instead of dangling. The selection
 * test comes before the per-finger tests, and the count test comes last, on what is left.
 */
#include "platform/input/finger_filter.h"

#include <algorithm>

#include "platform/input/tap_selectable.h"

namespace hive {

void FingerFilter::Reflect(FieldVisitor& v) {
    v("filter", filter);
    v("ignoreStartedOverGui", ignoreStartedOverGui);
    v("requiredFingerCount", requiredFingerCount);
    v("requireSelected", requireSelected);
    v("requiredSelectable", requiredSelectable);
}

void FingerFilter::UpdateRequiredSelectable(GameObject* owner) {
    // From here on the fingers are followed, so a touch that starts next frame is seen whole.
    Engine::Current().Service<TouchFingers>();
    // An object that is already named is kept, so calling this again does not replace it.
    if (!requireSelected || requiredSelectable || !owner) return;
    requiredSelectable = owner->GetComponentInParent<TapSelectable>(true);
}

void FingerFilter::AddFinger(const Finger& finger) {
    const std::pair<int, double> key{finger.index, finger.startTime};
    if (std::find(_added.begin(), _added.end(), key) == _added.end()) _added.push_back(key);
}

void FingerFilter::RemoveFinger(const Finger& finger) {
    const std::pair<int, double> key{finger.index, finger.startTime};
    _added.erase(std::remove(_added.begin(), _added.end(), key), _added.end());
}

std::vector<const Finger*> FingerFilter::GetFingers() {
    std::vector<const Finger*> out;
    const TouchFingers& all = Engine::Current().Service<TouchFingers>();
    if (filter == FingerFilterMode::ManuallyAddedFingers) {
        // Stale entries are dropped before the selection test can return early, so the list does
        // not grow old while the object is unselected. A reused id with another start time counts
        // as a different finger.
        _added.erase(std::remove_if(_added.begin(), _added.end(),
                                    [&](const std::pair<int, double>& key) {
                                        const Finger* f = all.FindFinger(key.first);
                                        return !f || !f->down || f->startTime != key.second;
                                    }),
                     _added.end());
    }
    if (requireSelected) {
        const TapSelectable* s = requiredSelectable.get();
        if (!s || !s->isSelected()) return out;
    }
    for (const auto& f : all.fingers()) {
        if (!f->down) continue;
        if (ignoreStartedOverGui && f->startedOverUI) continue;
        if (filter == FingerFilterMode::ManuallyAddedFingers &&
            std::find(_added.begin(), _added.end(), std::make_pair(f->index, f->startTime)) == _added.end())
            continue;
        out.push_back(f.get());
    }
    // All or nothing: with a count of 2, a third passing finger empties the result rather than
    // being cut off.
    if (requiredFingerCount > 0 && static_cast<int32_t>(out.size()) != requiredFingerCount) out.clear();
    return out;
}

}  // namespace hive
