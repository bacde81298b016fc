#include "level/island_switcher.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "flowers/flower_box.h"
#include "level/play_totals.h"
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

int32_t IslandSwitcher::RoundOfLevel(int32_t level) {
    return level > kIslandCount ? level - (kIslandCount - 1) : 1;
}

std::string IslandSwitcher::RoundText(const std::string& title, int32_t level) {
    const int32_t round = RoundOfLevel(level);
    return round <= 1 ? title : title + " \u00B7 round " + std::to_string(round);
}

std::string IslandSwitcher::PlayTimeText(double seconds) {
    const int32_t minutes = TruncToInt(seconds / 60.0);  // saturates; NaN reads 0
    if (minutes < 60) return std::to_string(std::max(minutes, 0)) + " min";
    const int32_t rest = minutes % 60;
    return std::to_string(minutes / 60) + " h " + (rest < 10 ? "0" : "") + std::to_string(rest) + " min";
}

int32_t IslandSwitcher::NextIslandCost() const {
    const KeyValueStore& store = Engine::Current().store();
    float koeff = store.HasKey(kConnectionKoeffKey) ? store.GetFloat(kConnectionKoeffKey) : 1.0f;
    if (!std::isfinite(koeff) || koeff <= 0) koeff = 1.0f;  // as the vertex selector reads it
    // The next island starts at most at its cap, and its first connection is priced there.
    if (_nextIslandKoeffCap >= 1.0f) koeff = std::min(koeff, _nextIslandKoeffCap);
    return std::max(_nextIslandCost, TruncToInt(static_cast<double>(koeff) * _nextIslandFirstConnection));
}

void IslandSwitcher::ShowCost() {
    const int32_t cost = NextIslandCost();
    if (cost == _shownCost) return;
    _shownCost = cost;
    _shownAffordable = -1;  // the words follow the price
}

bool IslandSwitcher::closingScreenShown() const {
    const GameObject* screen = _closingScreen.get();
    return screen && screen->activeSelf();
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
    if (RectTransform* label = _nextIslandLabel.get()) _labelShortAt = label->anchoredPosition();
    if (Button* goOn = _closingGoOn.get()) _goOnClicked = goOn->onClick.Subscribe([this] { MoveOn(); });
    if (GameObject* screen = _closingScreen.get()) screen->SetActive(false);
    if (Text* round = _roundLabel.get()) round->SetText(RoundText(_islandTitle, UserData::Level));
    ShowCost();
}

void IslandSwitcher::OnDestroy() {
    _zoneDestroyed.Reset();
    _nextClicked.Reset();
    _goOnClicked.Reset();
}

void IslandSwitcher::Update() {
    Button* button = _nextIslandButton.get();
    if (!button || !button->gameObject().activeInHierarchy()) return;
    ShowCost();
    ShowAffordable(UserData::Honey >= NextIslandCost());
    Pulse();
}

void IslandSwitcher::ShowAffordable(bool affordable) {
    if (_shownAffordable == static_cast<int>(affordable)) return;
    _shownAffordable = affordable;
    // Only the look: the button still takes the tap, and a tap while honey is short does nothing.
    // Short, it says what it needs; ready, it names the move and no price.
    if (Button* button = _nextIslandButton.get()) {
        if (auto* image = button->GetComponent<UiImage>())
            image->SetColor(affordable ? _availableColor : _unavailableColor);
        if (!affordable) button->transform().SetLocalScale(Vec3(1.0f));
    }
    if (Text* text = _nextIslandCostText.get()) {
        text->SetText(affordable ? std::string() : "needs " + std::to_string(_shownCost) + " honey");
        text->gameObject().SetActive(!affordable);
    }
    if (RectTransform* label = _nextIslandLabel.get())
        label->SetAnchoredPosition(affordable ? Vec2(0, 0) : _labelShortAt);
}

void IslandSwitcher::Pulse() {
    if (_shownAffordable != 1) return;
    Button* button = _nextIslandButton.get();
    if (!button) return;
    // A slow breath of 4%: enough to catch the eye, never enough to move the tap target away.
    constexpr double kPeriodSeconds = 1.4;
    constexpr double kTwoPi = 6.283185307179586;
    const double t = Engine::Current().time().time();
    const float s =
        1.0f + 0.04f * static_cast<float>(
                           0.5 - 0.5 * std::cos(kTwoPi * std::fmod(t, kPeriodSeconds) / kPeriodSeconds));
    button->transform().SetLocalScale(Vec3(s));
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
    // After the third island only the closing screen's own button goes on.
    if (UserData::Level == kIslandCount && _closingScreen) {
        if (!closingScreenShown()) ShowClosingScreen();
        return;
    }
    MoveOn();
}

void IslandSwitcher::ShowClosingScreen() {
    const PlayTotals* totals = GetComponent<PlayTotals>();
    if (Text* t = _closingTime.get()) t->SetText(PlayTimeText(totals ? totals->playedSeconds() : 0.0));
    if (Text* t = _closingHoney.get()) t->SetText(std::to_string(totals ? totals->honeyEarned() : 0));
    if (Text* t = _closingIslands.get()) t->SetText(std::to_string(UserData::Level));
    if (GameObject* screen = _closingScreen.get()) screen->SetActive(true);
}

void IslandSwitcher::MoveOn() {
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
