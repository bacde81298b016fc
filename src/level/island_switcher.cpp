#include "level/island_switcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "flowers/flower_box.h"
#include "platform/math.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui_image.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(IslandSwitcher);

int IslandSwitcher::SceneOfLevel(int32_t level) {
    // A stored level below 1 is damage, not a level: the first island (and no overflow).
    return level >= 1 && level <= 3 ? level - 1 : 0;
}

int32_t IslandSwitcher::NextIslandCost() const {
    const KeyValueStore& store = Engine::Current().store();
    float koeff = store.HasKey(kConnectionKoeffKey) ? store.GetFloat(kConnectionKoeffKey) : 1.0f;
    if (!std::isfinite(koeff) || koeff <= 0) koeff = 1.0f;  // as the vertex selector reads it
    return std::max(_nextIslandCost, TruncToInt(static_cast<double>(koeff) * _nextIslandFirstConnection));
}

void IslandSwitcher::ShowCost() {
    const int32_t cost = NextIslandCost();
    if (cost == _shownCost) return;
    _shownCost = cost;
    if (Text* text = _nextIslandCostText.get()) text->SetText("needs " + std::to_string(cost) + " honey");
}

void IslandSwitcher::OnCreate() {
    Engine& engine = Engine::Current();
    KeyValueStore& store = engine.store();
    if (store.HasKey(kLevelKey)) UserData::Level = store.GetInt(kLevelKey);
    // Only an island of the build order can be the wrong one; a scene opened from elsewhere (a
    // test's, a designer's) is played as it is. A level below 1 names no island and stays here.
    const int current = engine.activeSceneBuildIndex();
    const int wanted = SceneOfLevel(UserData::Level);
    if (current >= 0 && wanted >= 0 && wanted != current) engine.LoadScene(wanted);

    _zoneDestroyed = FlowerBox::ZoneDestroyed.Subscribe([this](FlowerBox* zone) { OnZoneDestroyed(zone); });
    if (Button* button = _nextIslandButton.get()) {
        _nextClicked = button->onClick.Subscribe([this] { TryBuyIsland(); });
        if (auto* image = button->GetComponent<UiImage>()) _availableColor = image->color();
    }
    ShowCost();
}

void IslandSwitcher::OnDestroy() {
    _zoneDestroyed.Reset();
    _nextClicked.Reset();
}

void IslandSwitcher::Update() {
    Button* button = _nextIslandButton.get();
    if (!button || !button->gameObject().activeInHierarchy()) return;
    ShowCost();
    ShowAffordable(UserData::Honey >= NextIslandCost());
}

void IslandSwitcher::ShowAffordable(bool affordable) {
    if (_shownAffordable == static_cast<int>(affordable)) return;
    _shownAffordable = affordable;
    // Only the look: the button still takes the tap, and a tap while honey is short does nothing.
    if (Button* button = _nextIslandButton.get())
        if (auto* image = button->GetComponent<UiImage>())
            image->SetColor(affordable ? _availableColor : _unavailableColor);
}

void IslandSwitcher::OnZoneDestroyed(FlowerBox* flowerBox) {
    if (!flowerBox || flowerBox->name() != kLastZoneName) return;
    isLevelFinished = true;
    KeyValueStore& store = Engine::Current().store();
    const bool replayed = store.GetString(kIsLevelFinishedKey) == "True";
    store.SetString(kIsLevelFinishedKey, "True");
    if (!replayed) LevelCleared.Raise();
    if (Button* button = _nextIslandButton.get()) {
        button->gameObject().SetActive(true);
        ShowCost();
        ShowAffordable(UserData::Honey >= NextIslandCost());
    }
}

void IslandSwitcher::TryBuyIsland() {
    // Once: a second tap before the next island has loaded (the same frame) would skip a level.
    if (_movingOn || UserData::Honey < NextIslandCost()) return;
    _movingOn = true;
    Tween::KillAll();
    LevelEnded.Raise();
    // A stored level at the integer limit (a damaged save) stays there rather than overflow.
    if (UserData::Level < INT32_MAX) ++UserData::Level;
    KeyValueStore& store = Engine::Current().store();
    store.SetInt(kNeedLoadKey, 1);
    store.SetInt(kLevelKey, UserData::Level);
    // The balances the next island starts from, should the program stop before its first frame.
    store.SetInt(kHoneyKey, UserData::Honey);
    store.SetInt(kKeysKey, UserData::Keys);
    Engine::Current().LoadScene(SceneOfLevel(UserData::Level));
}

}  // namespace hive
