#include "ui/ui_popups.h"

#include <algorithm>

#include "bees/beehive.h"
#include "connections/vertex_selector.h"
#include "platform/camera/screen.h"
#include "platform/routine/routine_service.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "ui/ui_beehive_upgrade_popup.h"
#include "ui/ui_connect_popup.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIPopups);

void UIPopups::Reflect(FieldVisitor& v) {
    v("_connectionPopup", _connectionPopup);
    v("_beehiveUpgradePopup", _beehiveUpgradePopup);
    v("_closePopupBGButton", _closePopupBGButton);
}

void UIPopups::OnCreate() {
    Instance = this;
    // The map asks for the popups by raising these; only the current scene's host answers.
    _priced = VertexSelector::ConnectionPriced.Subscribe([this](Vec3 point, int32_t cost) {
        if (Instance == this) ShowConnectionPopup(point, cost);
    });
    _left = VertexSelector::OfferLeft.Subscribe([this] {
        if (Instance == this) ClosePopup();
    });
    _taken = VertexSelector::OfferTaken.Subscribe([this] {
        if (Instance == this) TryMakeConnection();
    });
    _upgradeMenu = Beehive::UpgradeMenuOpened.Subscribe([this](Beehive* hive) {
        if (Instance == this && hive) ShowUpgradePopup(hive->transform().position() + Vec3(0, 3, 0), hive);
    });
}

void UIPopups::Start() {
    _mainCamera = Camera::main();
}

void UIPopups::OnDestroy() {
    _priced.Reset();
    _left.Reset();
    _taken.Reset();
    _upgradeMenu.Reset();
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

Vec3 UIPopups::ClearOfItsObject(GameObject& popup, Vec2 point) {
    // The point is just above what the popup is about (a hive's roof, a path's middle); the
    // popup stands on it rather than over it, so that it never hides the hive it upgrades,
    // and stays on the screen below the HUD's top row.
    const RectTransform* rect = popup.GetComponent<RectTransform>();
    if (!rect) return Vec3(point, 0);
    const Canvas* canvas = rect->rootCanvas();
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    const Vec2 size = rect->size() * scale;
    const Vec2 pivot = rect->pivot();
    Vec3 at(point.x, point.y + kClearance * scale + pivot.y * size.y, 0);
    const Screen& screen = Engine::Current().Service<Screen>();
    const float top = static_cast<float>(screen.height()) - kHudBand * scale;
    if (at.y + (1.0f - pivot.y) * size.y > top) at.y = top - (1.0f - pivot.y) * size.y;
    const float right = static_cast<float>(screen.width());
    if (size.x < right) at.x = std::clamp(at.x, pivot.x * size.x, right - (1.0f - pivot.x) * size.x);
    return at;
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
            popup->transform().SetPosition(ClearOfItsObject(*popup, Vec2(screen.x, screen.y)));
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
