#pragma once
// MapEffects: pooled particle puffs where something happens on the map: one at each end of a
// new connection, falling petals in the picked flower's colour, and dust where a hive was
// upgraded. Each goes back to its pool after a wait of real time, so a paused or slowed game
// still gets its effects back.
#include "connections/vertex_selector.h"
#include "platform/engine.h"
#include "platform/render/material_asset.h"
#include "platform/routine/routine_service.h"

namespace hive {

class Beehive;
class Flower;
class PooledObject;

class MapEffects : public Component {
    HIVE_COMPONENT(MapEffects)
  public:
    static constexpr float kSpawnBeeSeconds = 1.0f;
    static constexpr float kPetalsDropSeconds = 3.0f;
    static constexpr float kDustDropSeconds = 3.0f;

    void Reflect(FieldVisitor& v) override { v("_vertexSelector", _vertexSelector); }
    void OnEnable() override;
    void OnDisable() override;

  private:
    void OnVertexConnected(VertexPair pair);
    void OnFlowerPicked(const MaterialAsset* material, Flower* flower);
    void OnBeehiveUpgraded(Beehive* beehive);
    // Places a fresh effect and sends it back after `delay`; null (a pool the island lacks) does nothing.
    void Play(PooledObject* effect, Vec3 position, float delay);
    Routine TurnOffAfterSeconds(float delay, Ref<PooledObject> pooledObject);

    Ref<VertexSelector> _vertexSelector;
    Subscription _connected;
    Subscription _picked;
    Subscription _upgraded;
};

}  // namespace hive
