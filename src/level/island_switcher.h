#pragma once
// IslandSwitcher: which island a level is played on, the island's end and the move on.
// Levels 1 to 3 have islands of their own (build indexes 0 to 2); from level 4 on the first
// island comes round again while the level keeps counting. When it is created it reads the
// stored level and asks for that level's island if this is another one; the engine replaces the
// scene before any of its components take their first frame, so the save of one island is never
// replayed against another (zone names repeat from island to island).
//
// Clearing "FlowerZone_14" finishes the island and shows the next-island button, with the honey
// it needs; the button looks dimmed while the player holds less. Pressing it with enough honey
// (held, not paid; see NextIslandCost) ends the level and loads the next one's island, whose save system
// wipes the store on its first frame ("NeedLoad").
#include <cstdint>

#include "platform/engine.h"
#include "platform/types.h"
#include "platform/ui/button.h"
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

    void Reflect(FieldVisitor& v) override {
        v("_nextIslandButton", _nextIslandButton);
        v("_nextIslandCost", _nextIslandCost);
        v("_nextIslandFirstConnection", _nextIslandFirstConnection);
        v("_nextIslandCostText", _nextIslandCostText);
        v("_unavailableColor", _unavailableColor);
    }
    void OnCreate() override;
    void OnDestroy() override;
    void Update() override;

    // The build index of a level's island: level - 1 up to 3, the first island from 4 on.
    static int SceneOfLevel(int32_t level);
    // The honey the button asks for: its own price, and at least what the next island's cheapest
    // first farming connection costs at the price factor the player has reached, so that nobody
    // arrives on an island without the honey for a first bee (and with no way to earn any).
    int32_t NextIslandCost() const;

  private:
    void OnZoneDestroyed(FlowerBox* flowerBox);
    void TryBuyIsland();
    void ShowAffordable(bool affordable);
    void ShowCost();

    Ref<Button> _nextIslandButton;
    int32_t _nextIslandCost = 0;
    // That connection's price before the factor (zone ratio times length), from the generator.
    float _nextIslandFirstConnection = 0;
    Ref<Text> _nextIslandCostText;
    Color _unavailableColor{0.55f, 0.55f, 0.55f, 1.0f};

    Color _availableColor{1, 1, 1, 1};
    int _shownAffordable = -1;  // -1: not shown yet
    int32_t _shownCost = -1;
    bool _movingOn = false;
    Subscription _zoneDestroyed;
    Subscription _nextClicked;
};

}  // namespace hive
