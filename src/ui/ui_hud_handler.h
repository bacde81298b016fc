#pragma once
// UIHudHandler: the honey and keys display. It never changes an amount; it rewrites its two
// labels after each event that follows a change: honey in the compact honey number (1.2k from
// 1001 on), keys in plain decimal. Honey also follows an upgrade as soon as it is paid for, so
// the display never shows honey the player has just spent.
#include <cstdint>

#include "platform/engine.h"
#include "platform/ui/text.h"

namespace hive {

class UIConnectPopup;

class UIHudHandler : public Component {
    HIVE_COMPONENT(UIHudHandler)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void SetHoneyText(int32_t count);

  private:
    void SetKeysText(int32_t count);

    Ref<UIConnectPopup> _uIConnectPopup;
    Ref<Text> _honeyCount;
    Ref<Text> _keysCount;

    Subscription _resourceEarned;
    Subscription _beehiveUpgraded;
    Subscription _zoneBought;
    Subscription _updateHoneyAndKeys;
    Subscription _connectionBought;
    Subscription _upgradeBought;
};

}  // namespace hive
