#pragma once
// BeeData: what a bee of each level looks like, carries and how fast it flies.
// Every list is read at index level - 1.
#include <cstdint>
#include <vector>

#include "platform/engine.h"

namespace hive {

class BeeData : public DataAsset {
    HIVE_DATA_ASSET(BeeData)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_modelsProgression", _modelsProgression);
        v("_capacityProgression", _capacityProgression);
        v("_speedProgression", _speedProgression);
    }

    // Levels past the end of a list read its last entry and levels below 1 its
    // first, so a short list in a designer's asset shows a wrong model instead of
    // crashing the island; the data check insists on three entries. An empty list
    // reads as no model, no capacity and no leg time.
    const Prefab* GetModelOnLevel(int32_t level) const;
    int32_t GetCapacityOnLevel(int32_t level) const;
    // Seconds per leg of a flight, whatever the leg's length.
    float GetSpeedOnLevel(int32_t level) const;

  private:
    std::vector<AssetRef<Prefab>> _modelsProgression;
    std::vector<int32_t> _capacityProgression;
    std::vector<float> _speedProgression;
};

// The entry of a level-indexed list for level (1-based), held to the list's ends.
template <class T>
const T* LevelEntry(const std::vector<T>& list, int32_t level) {
    if (list.empty()) return nullptr;
    if (level < 1) return &list.front();
    if (static_cast<size_t>(level) > list.size()) return &list.back();
    return &list[static_cast<size_t>(level) - 1];
}

}  // namespace hive
