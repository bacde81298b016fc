/*
 * Both functions animate one scale, so each first kills the tweens already on the popup.
 */
#include "ui/popup_animation.h"

#include "platform/tween/tween.h"

namespace hive {

void OpenPopup(GameObject& popup) {
    Tween::Kill(&popup);
    popup.SetActive(true);
    popup.transform().SetLocalScale(Vec3(0));
    Tween::Scale(&popup, 1.0f, kPopupAnimationSeconds);
}

void ClosePopup(GameObject& popup) {
    Tween::Kill(&popup);
    Ref<GameObject> target(&popup);
    // The callback looks the popup up again, since it may be gone by then.
    Tween::Scale(&popup, 0.0f, kPopupAnimationSeconds).OnComplete([target] {
        if (GameObject* g = target.get()) g->SetActive(false);
    });
}

}  // namespace hive
