#pragma once
// UIConnectPopup: the price of the connection being dragged, over its midpoint. The
// colour behind the price and a "not enough honey" tag say whether the player can pay; lifting the finger
// buys the connection if the honey is there.
#include <cstdint>

#include "connections/connection_offer.h"
#include "platform/engine.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"
#include "ui/popup.h"

namespace hive {

class UIConnectPopup : public Component, public IPopup, public ConnectionOffer {
    HIVE_COMPONENT(UIConnectPopup)
  public:
    // ConnectionBought (ConnectionOffer): the price has been taken from the honey.

    void Reflect(FieldVisitor& v) override {
        v("_availibleColor", _availibleColor);
        v("_unavailibleColor", _unavailibleColor);
        v("_costHandler", _costHandler);
        v("_connectionCost", _connectionCost);
        v("_notEnough", _notEnough);
    }
    // Honey that rises to the price while the popup is open shows at once; only a
    // new SetInfo shows it unaffordable again.
    void Update() override;

    void SetInfo(int32_t cost);
    void EnablePopup(bool state) override;
    bool GetPopupState() const override { return _isOpen; }
    // Buys if the honey covers the price; otherwise nothing happens.
    void TryMakeConnection();
    int32_t currentCost() const { return _currentCost; }

  private:
    void BuyConnection();

    Color _availibleColor;
    Color _unavailibleColor;
    Ref<UiImage> _costHandler;
    Ref<Text> _connectionCost;
    // Shown while the honey does not cover the price, so that it reads without the colour.
    Ref<GameObject> _notEnough;
    int32_t _currentCost = 0;
    bool _isOpen = true;
};

}  // namespace hive
