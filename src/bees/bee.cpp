#include "bees/bee.h"

#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "platform/prefetch.h"
#include "platform/tween/tween_service.h"
#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Bee);

void Bee::Reflect(FieldVisitor& v) {
    v("_beeItemsHandle", _beeItemsHandle);
    v("_beeData", _beeData);
    v("_beeMovement", _beeMovement);
}

void Bee::SetHomeBeehive(Beehive* beehive) {
    _homeBeehive = beehive;
}

Beehive* Bee::GetHomeBeehive() const {
    return _homeBeehive.get();
}

Transform* Bee::GetHomeBeehiveTransform() const {
    Beehive* hive = _homeBeehive.get();
    return hive ? &hive->transform() : nullptr;
}

BeeMovement* Bee::Movement() const {
    if (BeeMovement* m = _beeMovement.get()) return m;
    return GetComponent<BeeMovement>();
}

void Bee::SetLevel(int32_t level) {
    _currentLevel = level;
    if (GameObject* old = _model.get()) {
        // Out of sight at once; the object itself goes at the end of the frame.
        old->SetActive(false);
        Destroy(old);
    }
    // Reset before the early return, so model() never hands out the object being destroyed when
    // the level has no data or model.
    _model.Reset();
    if (!_beeData) return;
    if (const Prefab* m = _beeData->GetModelOnLevel(level); m && m->root())
        _model = Engine::Current().Instantiate(*m->root(), &transform());
    if (BeeMovement* movement = Movement())
        movement->SetSpeedBetweenBeehives(_beeData->GetSpeedOnLevel(level));
}

int32_t Bee::GetBeeCapacity() const {
    return _beeData ? _beeData->GetCapacityOnLevel(_currentLevel) : 0;
}

void Bee::StartFarmOnPath(const Path& vertexes) {
    PathFarmStarted.Raise(vertexes);
}

void Bee::StartFarmOnDefaultPath() {
    if (_defaultPath && !_defaultPath->empty()) PathFarmStarted.Raise(_defaultPath);
}

void Bee::PickResource(ResourceItem* resourceItem) {
    if (!resourceItem) return;
    Transform* handle = _beeItemsHandle ? &_beeItemsHandle->transform() : &transform();
    _handleHint = handle;
    _handleNode = handle->storeIndex();
    const float height = 0.2f * static_cast<float>(_carried.size());
    resourceItem->transform().SetPosition(handle->position() + Vec3(0, 1, 0) * height);
    PooledObject* pooled = resourceItem->GetComponent<PooledObject>();
    _carried.push_back({resourceItem, pooled, {resourceItem, pooled, &resourceItem->gameObject()}});
    resourceItem->transform().SetParent(handle, true);
}

void Bee::AddTripEnd(CompletionAhead& ahead) const {
    ahead.AddObject(id());
    ahead.Add(this, sizeof(Bee));
    ahead.Add(_carried.data(), _carried.capacity() * sizeof(Carried));
}

void Bee::DeliverResource() {
    PrefetchCarried();
    ResourceItem* first = nullptr;
    int32_t count = 0;
    for (const Carried& c : _carried) {
        ResourceItem* item = c.item.get();
        if (!item) continue;  // torn down with its scene
        item->Deliver();
        PooledObject* pooled = c.pooled.get();
        if (!pooled) pooled = item->GetComponent<PooledObject>();
        if (pooled) pooled->Release();
        if (!first) first = item;
        ++count;
    }
    _carried.clear();
    if (count == 0) return;
    ResourceDelivered.Raise(first, count, transform().position());
}

}  // namespace hive
