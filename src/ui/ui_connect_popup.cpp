#include "ui/ui_connect_popup.h"

#include "platform/tween/tween.h"
#include "progress/user_data.h"
#include "ui/compact_number.h"
#include "ui/popup_animation.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIConnectPopup);

void UIConnectPopup::Update() {
    if (UserData::Honey >= _currentCost) {
        if (UiImage* handler = _costHandler.get()) handler->SetColor(_availibleColor);
        if (GameObject* mark = _notEnough.get()) mark->SetActive(false);
    }
}

void UIConnectPopup::SetInfo(int32_t cost) {
    if (Text* label = _connectionCost.get()) label->SetText(CompactNumber(cost, kPopupCompactThreshold));
    _currentCost = cost;
    if (UiImage* handler = _costHandler.get())
        handler->SetColor(UserData::Honey < cost ? _unavailibleColor : _availibleColor);
    if (GameObject* mark = _notEnough.get()) mark->SetActive(UserData::Honey < cost);
}

void UIConnectPopup::EnablePopup(bool state) {
    GameObject& popup = gameObject();
    if (state) {
        // The selector shows the popup again in every frame the finger rests on a node;
        // starting the opening over each time would keep it at a speck and never let the
        // price be read, so an open popup only takes the new price.
        if (!_isOpen || !popup.activeSelf()) OpenPopup(popup);
    } else if (_isOpen) {
        ClosePopup(popup);
    }
    _isOpen = state;
}

void UIConnectPopup::TryMakeConnection() {
    if (UserData::Honey >= _currentCost) BuyConnection();
}

void UIConnectPopup::BuyConnection() {
    UserData::Honey -= _currentCost;
    ConnectionBought.Raise();
}

}  // namespace hive
