#include "presentation/map_effects.h"

#include "bees/beehive.h"
#include "flowers/flower.h"
#include "map/vertex.h"
#include "platform/render/particle_burst.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(MapEffects);

void MapEffects::OnEnable() {
    if (VertexSelector* selector = _vertexSelector.get())
        _connected =
            selector->VertexConnected.Subscribe([this](VertexPair pair) { OnVertexConnected(pair); });
    _picked = Flower::FlowerPicked.Subscribe(
        [this](const MaterialAsset* material, Flower* flower) { OnFlowerPicked(material, flower); });
    _upgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive* beehive) { OnBeehiveUpgraded(beehive); });
}

void MapEffects::OnDisable() {
    _connected.Reset();
    _picked.Reset();
    _upgraded.Reset();
}

void MapEffects::OnVertexConnected(VertexPair pair) {
    PoolStorage* pools = PoolStorage::Instance;
    if (!pools) return;
    // First node first, as the pair was dragged.
    for (const Ref<Vertex>* node : {&pair.first, &pair.second}) {
        // The node is checked before an effect is taken: one taken but never passed to Play would
        // not be released.
        if (Vertex* v = node->get())
            Play(pools->GetSpawnBeeEffect(), v->transform().position(), kSpawnBeeSeconds);
    }
}

void MapEffects::OnFlowerPicked(const MaterialAsset* material, Flower* flower) {
    PoolStorage* pools = PoolStorage::Instance;
    if (!pools || !flower) return;
    PooledObject* effect = pools->GetSpawnPetalsDropEffect();
    if (!effect) return;
    // An effect without a burst keeps its own look but still goes on to Play, so it returns to its
    // pool.
    if (auto* burst = effect->GetComponent<ParticleBurst>())
        burst->SetMaterial(const_cast<MaterialAsset*>(material));
    Play(effect, flower->transform().position(), kPetalsDropSeconds);
}

void MapEffects::OnBeehiveUpgraded(Beehive* beehive) {
    PoolStorage* pools = PoolStorage::Instance;
    if (!pools || !beehive) return;
    Play(pools->GetSpawnDustDropEffect(), beehive->transform().position(), kDustDropSeconds);
}

void MapEffects::Play(PooledObject* effect, Vec3 position, float delay) {
    if (!effect) return;
    effect->transform().SetPosition(position);
    StartRoutine(this, TurnOffAfterSeconds(delay, Ref<PooledObject>(effect)));
}

// The parameters are taken by value because a coroutine keeps copies in its frame; a reference
// could dangle once Play has returned. The Ref shows after the wait whether the effect still
// exists.
Routine MapEffects::TurnOffAfterSeconds(float delay, Ref<PooledObject> pooledObject) {
    co_await WaitRealSeconds{delay};
    if (PooledObject* effect = pooledObject.get()) effect->Release();
}

}  // namespace hive
