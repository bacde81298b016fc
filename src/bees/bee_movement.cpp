#include "bees/bee_movement.h"

namespace hive {

HIVE_REGISTER_COMPONENT(BeeMovement);

void BeeMovement::OnEnable() {
    Bee* bee = _bee ? _bee.get() : GetComponent<Bee>();
    if (!bee) return;
    _pathFarmStarted = bee->PathFarmStarted.Subscribe([this](const Path& path) { OnPathFarmStarted(path); });
}

void BeeMovement::OnDisable() { _pathFarmStarted.Reset(); }

void BeeMovement::OnPathFarmStarted(const Path& path) {
    // The hive hands the same list object again after every change that leaves its
    // choice standing; only a new list is a new path.
    if (path == _currentPath) return;
    _currentPath = path;
}

}  // namespace hive
