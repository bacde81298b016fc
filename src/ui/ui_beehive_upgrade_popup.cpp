#include "ui/ui_beehive_upgrade_popup.h"

#include <string>

#include "bees/beehive.h"
#include "progress/user_data.h"
#include "ui/compact_number.h"
#include "ui/popup_animation.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIBeehiveUpgradePopup);

void UIBeehiveUpgradePopup::OnCreate() {
    if (Button* accept = _acceptButton.get())
        _acceptClicked = accept->onClick.Subscribe([this] { BuyUpgrade(); });
}

void UIBeehiveUpgradePopup::OnDestroy() {
    _acceptClicked.Reset();
}

void UIBeehiveUpgradePopup::Update() {
    if (UserData::Honey >= _currentCost)
        if (Button* accept = _acceptButton.get()) accept->SetInteractable(true);
}

void UIBeehiveUpgradePopup::SetInfo(Beehive* beehive) {
    _beehive = beehive;
    _currentCost = beehive ? beehive->GetCurrentCost() : 0;
    if (Text* cost = _upgradeCost.get()) cost->SetText(CompactNumber(_currentCost, kPopupCompactThreshold));
    if (Text* level = _level.get(); level && beehive)
        level->SetText("Level " + std::to_string(beehive->GetCurrentLevel() + 1));
    if (Button* accept = _acceptButton.get()) {
        accept->SetInteractable(false);
        if (UserData::Honey >= _currentCost) accept->SetInteractable(true);
    }
    if (GameObject* mark = _notEnough.get()) mark->SetActive(UserData::Honey < _currentCost);
}

void UIBeehiveUpgradePopup::EnablePopup(bool state) {
    _isOpen = state;
    if (state) {
        OpenPopup(gameObject());
    } else {
        ClosePopup(gameObject());
    }
}

void UIBeehiveUpgradePopup::BuyUpgrade() {
    Beehive* beehive = _beehive.get();
    // The button stays usable while the popup shrinks away, and honey spent on a
    // connection meanwhile does not make it unusable again: a second tap, or a price
    // the player no longer holds, must not buy.
    if (!_isOpen || !beehive || UserData::Honey < _currentCost) return;
    if (beehive->GetCurrentLevel() >= Beehive::kMaxLevel) return;
    UserData::Honey -= _currentCost;
    beehive->UpgradeBeehive(false);
    UpgradeBought.Raise();
    EnablePopup(false);
}

}  // namespace hive
