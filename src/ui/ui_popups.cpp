#include "ui/ui_popups.h"

#include "bees/beehive.h"
#include "platform/routine/routine_service.h"
#include "ui/ui_beehive_upgrade_popup.h"
#include "ui/ui_connect_popup.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIPopups);

void UIPopups::Reflect(FieldVisitor& v) {
    v("_connectionPopup", _connectionPopup);
    v("_beehiveUpgradePopup", _beehiveUpgradePopup);
    v("_closePopupBGButton", _closePopupBGButton);
}

void UIPopups::OnCreate() { Instance = this; }

void UIPopups::Start() { _mainCamera = Camera::main(); }

void UIPopups::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

Camera* UIPopups::MainCamera() {
    // A popup asked for in the scene's first frame comes before this host's Start.
    if (!_mainCamera) _mainCamera = Camera::main();
    return _mainCamera.get();
}

void UIPopups::SetBackgroundActive(bool active) {
    if (Button* button = _closePopupBGButton.get()) button->gameObject().SetActive(active);
}

void UIPopups::ShowConnectionPopup(Vec3 targetPosition, int32_t cost) {
    UIConnectPopup* popup = _connectionPopup.get();
    if (cost <= 0 || !popup) return;
    SetBackgroundActive(true);
    popup->SetInfo(cost);
    popup->EnablePopup(true);
    Place(_connectionPlacement, targetPosition, popup->gameObject());
}

void UIPopups::ShowUpgradePopup(Vec3 targetPosition, Beehive* beehive) {
    UIBeehiveUpgradePopup* popup = _beehiveUpgradePopup.get();
    if (!popup || !beehive) return;
    SetBackgroundActive(true);
    popup->SetInfo(beehive);
    popup->EnablePopup(true);
    Place(_upgradePlacement, targetPosition, popup->gameObject());
}

void UIPopups::Place(RoutineHandle& placement, Vec3 targetPosition, GameObject& popup) {
    // The selector shows the connection popup again in every frame the finger rests
    // on a node. A routine already watching the same popup would only do what the new
    // one does, so it makes way instead of piling up with its click handler.
    placement.Stop();
    placement = StartRoutine(this, ShowStaticPopup(targetPosition, Ref<GameObject>(&popup)));
}

void UIPopups::TryMakeConnection() {
    GameObject* current = _currentPopup.get();
    if (!current) return;
    if (auto* connect = current->GetComponent<UIConnectPopup>()) connect->TryMakeConnection();
    ClosePopup();
}

void UIPopups::ClosePopup() {
    GameObject* current = _currentPopup.get();
    if (!current) return;
    SetBackgroundActive(false);
    if (auto* popup = current->GetComponent<IPopup>()) popup->EnablePopup(false);
}

Routine UIPopups::ShowStaticPopup(Vec3 targetPosition, Ref<GameObject> objectToAttach) {
    bool isButtonClosePressed = false;
    // Lives as long as this routine, so a click reaches only the routines still
    // watching; one that ended or was dropped takes its handler with it.
    Subscription closeClicked;
    if (Button* button = _closePopupBGButton.get())
        closeClicked = button->onClick.Subscribe([&isButtonClosePressed] { isButtonClosePressed = true; });

    _currentPopup = objectToAttach;
    if (GameObject* popup = objectToAttach.get()) {
        if (Camera* camera = MainCamera()) {
            const Vec3 screen = camera->WorldToScreenPoint(targetPosition);
            popup->transform().SetPosition(Vec3(screen.x, screen.y, 0));
        }
    }

    while (true) {
        GameObject* popup = objectToAttach.get();
        IPopup* state = popup ? popup->GetComponent<IPopup>() : nullptr;
        if (isButtonClosePressed) {
            ClosePopup();
            co_await NextFrame{};
            co_return;
        }
        if (!state || !state->GetPopupState()) {
            SetBackgroundActive(false);
            co_await NextFrame{};
            co_return;
        }
        co_await NextFrame{};
    }
}

}  // namespace hive
