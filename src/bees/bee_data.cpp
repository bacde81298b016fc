/*
 * Every getter goes through LevelEntry and turns its null, which means an empty list, into no
 * model or 0. With three entries, level 5 reads the third.
 */
#include "bees/bee_data.h"

namespace hive {

HIVE_REGISTER_DATA_ASSET(BeeData);

const Prefab* BeeData::GetModelOnLevel(int32_t level) const {
    const AssetRef<Prefab>* m = LevelEntry(_modelsProgression, level);
    return m ? m->get() : nullptr;
}

int32_t BeeData::GetCapacityOnLevel(int32_t level) const {
    const int32_t* c = LevelEntry(_capacityProgression, level);
    return c ? *c : 0;
}

float BeeData::GetSpeedOnLevel(int32_t level) const {
    const float* s = LevelEntry(_speedProgression, level);
    return s ? *s : 0.0f;
}

}  // namespace hive
