#pragma once
// The scale animation both popups open and close with. Each start stops whatever the
// popup was doing, so a popup closed and opened again within the half second is never
// switched off by the end of its old closing.
#include "platform/engine.h"

namespace hive {

inline constexpr float kPopupAnimationSeconds = 0.5f;

// Active, from scale 0 up to 1.
void OpenPopup(GameObject& popup);
// Down to scale 0, then inactive.
void ClosePopup(GameObject& popup);

}  // namespace hive
