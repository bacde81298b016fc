/*
 * Keeps the honey and keys texts in step with the balances by listening to events instead of
 * polling. UpdateHoneyAndKeys brings its own amounts; the other handlers reread UserData, so those
 * events must be raised after the balance has changed. Start draws the values held at that point.
 */
#include "ui/ui_hud_handler.h"

#include <string>

#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "flowers/flower_box.h"
#include "progress/save_load_system.h"
#include "progress/user_data.h"
#include "ui/compact_number.h"
#include "ui/ui_beehive_upgrade_popup.h"
#include "ui/ui_connect_popup.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIHudHandler);

void UIHudHandler::Reflect(FieldVisitor& v) {
    v("_uIConnectPopup", _uIConnectPopup);
    v("_honeyCount", _honeyCount);
    v("_keysCount", _keysCount);
}

void UIHudHandler::OnEnable() {
    _resourceEarned = ResourceItem::ResourceEarned.Subscribe(
        [this](ResourceType, int32_t) { SetHoneyText(UserData::Honey); });
    _beehiveUpgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive*) { SetKeysText(UserData::Keys); });
    _zoneBought = FlowerBox::ZoneBought.Subscribe([this](FlowerBox*) { SetKeysText(UserData::Keys); });
    _updateHoneyAndKeys = SaveLoadSystem::UpdateHoneyAndKeys.Subscribe([this](int32_t honey, int32_t keys) {
        SetHoneyText(honey);
        SetKeysText(keys);
    });
    // This event belongs to one popup object, unlike the static ones around it; without the
    // reference, buying a connection would not refresh the honey text.
    if (UIConnectPopup* popup = _uIConnectPopup.get())
        _connectionBought = popup->ConnectionBought.Subscribe([this] { SetHoneyText(UserData::Honey); });
    _upgradeBought =
        UIBeehiveUpgradePopup::UpgradeBought.Subscribe([this] { SetHoneyText(UserData::Honey); });
}

void UIHudHandler::OnDisable() {
    _resourceEarned.Reset();
    _beehiveUpgraded.Reset();
    _zoneBought.Reset();
    _connectionBought.Reset();
    _updateHoneyAndKeys.Reset();
    _upgradeBought.Reset();
}

void UIHudHandler::Start() {
    SetHoneyText(UserData::Honey);
    SetKeysText(UserData::Keys);
}

// With the display's threshold 1000 still reads in full, while 1001 reads 1.0k.
void UIHudHandler::SetHoneyText(int32_t count) {
    if (Text* label = _honeyCount.get()) label->SetText(CompactNumber(count, kDisplayCompactThreshold));
}

// Keys are not shortened: 1250 reads 1250.
void UIHudHandler::SetKeysText(int32_t count) {
    if (Text* label = _keysCount.get()) label->SetText(std::to_string(count));
}

}  // namespace hive
