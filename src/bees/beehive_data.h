#pragma once
// BeehiveData: the model of each hive level and the honey price of each upgrade.
// One asset per zone colour ("BeehiveDataYellow", ...) serves the hives that cleared
// flower zones become; hives placed in a scene name theirs. Lists are read at index
// level - 1: models for levels 1 to 3, costs for the upgrades from levels 1 and 2.
#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace hive {

class BeehiveData : public DataAsset {
    HIVE_DATA_ASSET(BeehiveData)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_modelsProgression", _modelsProgression);
        v("_costProgression", _costProgression);
    }

    // As in BeeData, a level outside a list reads its nearest entry; an empty
    // list reads as no model and a price of 0.
    const Prefab* GetModelOnLevel(int32_t level) const;
    int32_t GetCostOnLevel(int32_t level) const;

  private:
    std::vector<AssetRef<Prefab>> _modelsProgression;
    std::vector<int32_t> _costProgression;
};

}  // namespace hive
