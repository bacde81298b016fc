#pragma once
// PlayTotals: what the closing screen of the islands tells, kept from the first island on: the
// game time played (a paused game counts none) and the honey the bees have brought. Both are in
// the store ("PlayTime", "HoneyEarned"), which keeps them across an island change and a restart.
// The time is written once a second of play, the honey with every delivery.
#include <cstdint>

#include "bees/resource_item.h"
#include "platform/engine.h"

namespace hive {

class PlayTotals : public Component {
    HIVE_COMPONENT(PlayTotals)
  public:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    double playedSeconds() const { return _playedSeconds; }
    int64_t honeyEarned() const { return _honeyEarned; }

  private:
    void OnResourceEarned(ResourceType type, int32_t value);

    double _playedSeconds = 0;
    double _storedSeconds = 0;
    int64_t _honeyEarned = 0;
    Subscription _earned;
};

}  // namespace hive
