#pragma once
// Flower: one pooled flower of a bought zone's field. Bees choose it (isChoosen), fly to it
// and pick its petals; every pick hides a petal and shakes it, and its last pick lets it
// shake, sink into the ground and go back to the flower pool.
//
// A flower belongs to the storage that took it from the pool until it goes back; picks that
// some other storage hands it (a bee that chose it before it went back and was reused) leave
// it alone, so a flower is never shaken, sunk or returned for a zone it no longer stands in.
#include <cstdint>
#include <vector>

#include "map/zone_color.h"
#include "platform/engine.h"
#include "platform/render/material_asset.h"
#include "platform/tween/tween.h"

namespace hive {

class FlowersStorage;

class Flower : public Component {
    HIVE_COMPONENT(Flower)
  public:
    // Every effective petal pick, before the petal is hidden: the petals' material and the flower.
    static inline Event<const MaterialAsset*, Flower*> FlowerPicked;
    // A flower that has had its last pick starts to sink.
    static inline Event<Flower*> FlowerDroped;

    static constexpr float kShakeSeconds = 0.5f;
    static constexpr float kShakeStrength = 60.0f;
    static constexpr int kShakeVibrato = 7;
    static constexpr float kShakeRandomness = 80.0f;
    static constexpr float kSinkSeconds = 1.0f;
    static constexpr float kSinkDepth = 2.0f;

    // A bee has chosen it and has not picked from it yet. Not reset by the pool: a flower that
    // went back while chosen is still chosen in its next zone until a random fallback hands it
    // out and it is picked.
    bool isChoosen = false;

    void Reflect(FieldVisitor& v) override;
    // Every time the pool hands it out.
    void OnEnable() override;

    // All petals in the colour's material; a value outside the colours changes nothing.
    void SetColor(ZoneColor color);
    // One pick; returns how many petal objects the flower has (shown or not). A flower with
    // fewer than two petals ignores every pick.
    int32_t PickPetal(bool lastPick);
    void TurnOnAllPetals();

    // It has had its last pick; picks no longer shake it.
    bool IsReleased() const { return _isReleased; }
    MaterialAsset* CurrentPetalMaterial() const { return _currentPetalMaterial; }
    const std::vector<Ref<GameObject>>& Petals() const { return _flowerPetals; }

    // The storage that holds it, from its spawn until it goes back to the pool.
    FlowersStorage* Storage() const;
    void SetStorage(FlowersStorage* storage);
    // Back to the flower pool with every petal shown; it belongs to no storage from now on.
    void ReturnToPool();

  private:
    void ColorPetals(MaterialAsset* material);
    void OnShakeEnded(bool lastPick);
    MaterialAsset* MaterialFor(ZoneColor color) const;

    AssetRef<MaterialAsset> _yellow;
    AssetRef<MaterialAsset> _purple;
    AssetRef<MaterialAsset> _orange;
    AssetRef<MaterialAsset> _green;
    AssetRef<MaterialAsset> _blue;
    std::vector<Ref<GameObject>> _flowerPetals;

    bool _isReleased = false;
    MaterialAsset* _currentPetalMaterial = nullptr;
    Ref<FlowersStorage> _storage;
    // Its shake, the only tween that can be running when a pick comes: the sinking starts only
    // once the flower is released, and released flowers are not shaken again. Stopping the
    // handle is what stopping every tween on the flower would do, without a scan of them all.
    TweenHandle _shake;
};

}  // namespace hive
