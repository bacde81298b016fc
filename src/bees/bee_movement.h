#pragma once
// BeeMovement: flies a bee. For now it keeps the leg time its bee's level sets and
// the path its hive last handed over; the flight itself is built on these.
#include "bees/bee.h"
#include "platform/engine.h"

namespace hive {

class BeeMovement : public Component {
    HIVE_COMPONENT(BeeMovement)
public:
    void Reflect(FieldVisitor& v) override { v("_bee", _bee); }
    void OnEnable() override;
    void OnDisable() override;

    // Seconds per leg of every trip, whatever the leg's length.
    void SetSpeedBetweenBeehives(float speed) { _speedBetweenBeehives = speed; }
    float GetSpeedBetweenBeehives() const { return _speedBetweenBeehives; }
    const Path& GetCurrentPath() const { return _currentPath; }

private:
    void OnPathFarmStarted(const Path& path);

    Ref<Bee> _bee;
    float _speedBetweenBeehives = 0;
    Path _currentPath;
    Subscription _pathFarmStarted;
};

}  // namespace hive
