/*
 * Runs one size tween on the mask's rectangle and switches the animator's own object off when it
 * completes, or at once when there is no rectangle to grow.
 */
#include "level/scene_transition_animator.h"

#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"

namespace hive {

HIVE_REGISTER_COMPONENT(SceneTransitionAnimator);

void SceneTransitionAnimator::Start() {
    UiImage* mask = _mask.get();
    RectTransform* rect = mask ? mask->GetComponent<RectTransform>() : nullptr;
    // The callback holds this Ref and checks it again, since the tween finishes frames later.
    Ref<GameObject> self(&gameObject());
    if (!rect) {
        // Nothing to open: the curtain must not stay over the island.
        gameObject().SetActive(false);
        return;
    }
    Tween::Size(rect, Vec2(kOpenSize, kOpenSize), _duration)
        .SetEase(_ease)
        .SetSnapping(false)
        .OnComplete([self] {
            if (GameObject* g = self.get()) g->SetActive(false);
        });
}

}  // namespace hive
