#pragma once
// IslandSwitcher: which island a level is played on, the island's end and the move on.
// Levels 1 to 3 have islands of their own (build indexes 0 to 2); from level 4 on the first
// island comes round again while the level keeps counting. When it is created it reads the
// stored level and asks for that level's island if this is another one; the engine replaces the
// scene before any of its components take their first frame, so the save of one island is never
// replayed against another (zone names repeat from island to island).
//
// Clearing "FlowerZone_14" finishes the island and shows the next-island button. While honey is
// short it looks dimmed and says what it needs ("needs 900 honey"); once the player holds
// enough it says only "Next island", bright and gently pulsing. Pressing it with enough honey
// (held, not paid; see NextIslandCost) ends the level and loads the next one's island, whose save
// system wipes the store on its first frame ("NeedLoad").
//
// Moving on from the third island first shows the closing screen of the three islands (time
// played, honey earned, islands finished); its button goes on to level 4. Nothing stores that it
// was seen: the move on waits for the screen, so a save taken while it shows restarts on the
// finished third island, and the screen comes once more before the player leaves it.
//
// From level 4 on the first island comes round again: the round label names it ("Clover Isle ·
// round 2").
#include <cstdint>
#include <string>

#include "platform/engine.h"
#include "platform/types.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace hive {

class FlowerBox;

class IslandSwitcher : public Component {
    HIVE_COMPONENT(IslandSwitcher)
  public:
    static constexpr const char* kLastZoneName = "FlowerZone_14";

    // The next island is bought, before the level number changes.
    static inline Event<> LevelEnded;
    // "FlowerZone_14" was cleared in play; a save replaying the clearing raises nothing.
    static inline Event<> LevelCleared;

    // True from the clearing of "FlowerZone_14" on.
    bool isLevelFinished = false;

    // Islands in the build order; moving on from the last of them shows the closing screen.
    static constexpr int32_t kIslandCount = 3;

    void Reflect(FieldVisitor& v) override {
        v("_nextIslandButton", _nextIslandButton);
        v("_nextIslandCost", _nextIslandCost);
        v("_nextIslandFirstConnection", _nextIslandFirstConnection);
        v("_nextIslandKoeffCap", _nextIslandKoeffCap);
        v("_nextIslandCostText", _nextIslandCostText);
        v("_nextIslandLabel", _nextIslandLabel);
        v("_unavailableColor", _unavailableColor);
        v("_islandTitle", _islandTitle);
        v("_roundLabel", _roundLabel);
        v("_closingScreen", _closingScreen);
        v("_closingGoOn", _closingGoOn);
        v("_closingTime", _closingTime);
        v("_closingHoney", _closingHoney);
        v("_closingIslands", _closingIslands);
    }
    void OnCreate() override;
    void OnDestroy() override;
    void Update() override;

    // The build index of a level's island: level - 1 up to 3, the first island from 4 on.
    static int SceneOfLevel(int32_t level);
    // How often the level's island has come round: 1 for levels 1 to 3, then 2 for level 4 (the
    // first island again), 3 for level 5 and so on.
    static int32_t RoundOfLevel(int32_t level);
    // "Clover Isle" in the first round, "Clover Isle · round 2" after.
    static std::string RoundText(const std::string& title, int32_t level);
    // "42 min", "1 h 05 min": the game time played, for the closing screen.
    static std::string PlayTimeText(double seconds);
    // The player can pay for the next island: the button's ready look.
    bool nextIslandReady() const { return _shownAffordable == 1; }
    bool closingScreenShown() const;
    // The honey the button asks for: its own price, and at least what the next island's cheapest
    // first farming connection costs at the price factor the player has reached, so that nobody
    // arrives on an island without the honey for a first bee (and with no way to earn any).
    int32_t NextIslandCost() const;

  private:
    void OnZoneDestroyed(FlowerBox* flowerBox);
    void TryBuyIsland();
    void ShowAffordable(bool affordable);
    void ShowCost();
    void ShowClosingScreen();
    void MoveOn();
    void Pulse();

    Ref<Button> _nextIslandButton;
    int32_t _nextIslandCost = 0;
    // That connection's price before the factor (zone ratio times length), from the generator.
    float _nextIslandFirstConnection = 0;
    // The highest factor the next island starts with (0: no cap): that first connection is
    // priced at the factor the player will have there.
    float _nextIslandKoeffCap = 0;
    Ref<Text> _nextIslandCostText;
    // "Next island": above the price while honey is short, in the middle once it is not.
    Ref<RectTransform> _nextIslandLabel;
    Vec2 _labelShortAt{0, 0};
    Color _unavailableColor{0.55f, 0.55f, 0.55f, 1.0f};
    std::string _islandTitle;
    Ref<Text> _roundLabel;
    Ref<GameObject> _closingScreen;
    Ref<Button> _closingGoOn;
    Ref<Text> _closingTime;
    Ref<Text> _closingHoney;
    Ref<Text> _closingIslands;

    Color _availableColor{1, 1, 1, 1};
    int _shownAffordable = -1;  // -1: not shown yet
    int32_t _shownCost = -1;
    bool _movingOn = false;
    Subscription _zoneDestroyed;
    Subscription _nextClicked;
    Subscription _goOnClicked;
};

}  // namespace hive
