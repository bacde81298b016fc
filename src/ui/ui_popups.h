#pragma once
// UIPopups: the one host of the connection and upgrade popups. It shows either popup
// standing on a point of the map (projected to the screen once, when shown), puts the
// background button behind it that closes it, and remembers the popup shown last.
// Reached through Instance, the host of the current scene.
#include <cstdint>

#include "platform/camera/camera.h"
#include "platform/engine.h"
#include "platform/routine/routine_service.h"
#include "platform/ui/button.h"

namespace hive {

class Beehive;
class UIBeehiveUpgradePopup;
class UIConnectPopup;

class UIPopups : public Component {
    HIVE_COMPONENT(UIPopups)
  public:
    static inline UIPopups* Instance = nullptr;
    // Gap between the point a popup is about and its lower edge, and the HUD's top row that it
    // keeps clear of, in reference pixels.
    static constexpr float kClearance = 12.0f;
    static constexpr float kHudBand = 200.0f;

    void Reflect(FieldVisitor& v) override;
    void OnCreate() override;
    void Start() override;
    void OnDestroy() override;

    // The vertex selector, every frame the finger rests on a second node; a price of
    // 0 or less shows nothing.
    void ShowConnectionPopup(Vec3 targetPosition, int32_t cost);
    // A beehive the player tapped.
    void ShowUpgradePopup(Vec3 targetPosition, Beehive* beehive);
    // The finger lifted on a pair: buys if the connection popup was shown last, and
    // closes whichever was.
    void TryMakeConnection();
    void ClosePopup();

    GameObject* currentPopup() const { return _currentPopup.get(); }

  private:
    // Places the popup once, then watches it until it closes or the background
    // button is clicked.
    Routine ShowStaticPopup(Vec3 targetPosition, Ref<GameObject> objectToAttach);
    void Place(RoutineHandle& placement, Vec3 targetPosition, GameObject& popup);
    // Where the popup goes for a point on the screen: standing on it, inside the screen.
    static Vec3 ClearOfItsObject(GameObject& popup, Vec2 point);
    Camera* MainCamera();
    void SetBackgroundActive(bool active);

    Ref<Camera> _mainCamera;
    Ref<UIConnectPopup> _connectionPopup;
    Ref<UIBeehiveUpgradePopup> _beehiveUpgradePopup;
    Ref<Button> _closePopupBGButton;
    Ref<GameObject> _currentPopup;
    RoutineHandle _connectionPlacement;
    Subscription _priced;
    Subscription _left;
    Subscription _taken;
    Subscription _upgradeMenu;
    RoutineHandle _upgradePlacement;
};

}  // namespace hive
