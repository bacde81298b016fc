#pragma once
// UIBeehiveUpgradePopup: a beehive's next level and its price, with an accept button
// that becomes usable once the player can pay.
#include <cstdint>

#include "platform/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "ui/popup.h"

namespace hive {

class Beehive;

class UIBeehiveUpgradePopup : public Component, public IPopup {
    HIVE_COMPONENT(UIBeehiveUpgradePopup)
  public:
    // The upgrade's price has been taken from the honey (the display shows the new balance).
    static inline Event<> UpgradeBought;

    void Reflect(FieldVisitor& v) override {
        v("_level", _level);
        v("_upgradeCost", _upgradeCost);
        v("_acceptButton", _acceptButton);
        v("_notEnough", _notEnough);
    }
    void OnCreate() override;
    void OnDestroy() override;
    // Honey that rises to the price makes the button usable at once; only a new
    // SetInfo makes it unusable again.
    void Update() override;

    void SetInfo(Beehive* beehive);
    void EnablePopup(bool state) override;
    bool GetPopupState() const override { return _isOpen; }
    int32_t currentCost() const { return _currentCost; }

  private:
    void BuyUpgrade();

    Ref<Text> _level;
    Ref<Text> _upgradeCost;
    Ref<Button> _acceptButton;
    // Shown while the honey does not cover the price, so that it reads without the colour.
    Ref<GameObject> _notEnough;
    int32_t _currentCost = 0;
    bool _isOpen = true;
    Ref<Beehive> _beehive;
    Subscription _acceptClicked;
};

}  // namespace hive
