/*
 * Reads a hive level's model and upgrade price through the shared LevelEntry lookup, turning its
 * null result into no model or a price of 0.
 */
#include "bees/beehive_data.h"

#include "bees/bee_data.h"

namespace hive {

HIVE_REGISTER_DATA_ASSET(BeehiveData);

const Prefab* BeehiveData::GetModelOnLevel(int32_t level) const {
    const AssetRef<Prefab>* m = LevelEntry(_modelsProgression, level);
    return m ? m->get() : nullptr;
}

int32_t BeehiveData::GetCostOnLevel(int32_t level) const {
    const int32_t* c = LevelEntry(_costProgression, level);
    return c ? *c : 0;
}

}  // namespace hive
