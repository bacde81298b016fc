#include "presentation/pool.h"

#include "presentation/pooled_object.h"

namespace hive {

Pool::Pool(const GameObject* templateObject, int32_t startCount, Transform* spawnParent)
    : _template(const_cast<GameObject*>(templateObject)),
      _spawnParent(spawnParent ? &spawnParent->gameObject() : nullptr),
      _hasSpawnParent(spawnParent != nullptr),
      _handle(std::make_shared<Pool*>(this)) {
    for (int32_t i = 0; i < startCount; ++i) {
        PooledObject* copy = CreateObject();
        if (!copy) break;
        _pool.push_back(copy);
    }
}

Pool::~Pool() { *_handle = nullptr; }

PooledObject* Pool::CreateObject() {
    GameObject* original = _template.get();
    if (!original) return nullptr;
    // A spawn parent that has gone (its scene is being unloaded) must not turn the
    // copies into roots of whatever scene comes next.
    if (_hasSpawnParent && !_spawnParent) return nullptr;
    Transform* parent = _hasSpawnParent ? &_spawnParent->transform() : nullptr;
    GameObject* copy = Engine::Current().Instantiate(*original, parent);
    auto* pooled = copy->GetComponent<PooledObject>();
    if (!pooled) pooled = copy->AddComponent<PooledObject>();
    pooled->SetPool(this);
    pooled->_idle = true;
    copy->SetActive(false);
    return pooled;
}

PooledObject* Pool::GetObject() {
    // Copies destroyed behind the pool's back are dropped rather than handed out.
    while (!_pool.empty() && !_pool.front()) _pool.pop_front();
    PooledObject* obj = nullptr;
    if (_pool.empty()) {
        obj = CreateObject();
        if (!obj) return nullptr;
    } else {
        obj = _pool.front().get();
        _pool.pop_front();
    }
    obj->_idle = false;
    obj->gameObject().SetActive(true);
    return obj;
}

void Pool::ReturnToPool(PooledObject* obj) {
    if (!obj || obj->_idle) return;
    obj->_idle = true;
    obj->gameObject().SetActive(false);
    _pool.push_back(obj);
}

size_t Pool::idleCount() const {
    size_t n = 0;
    for (const auto& r : _pool) n += r ? 1 : 0;
    return n;
}

}  // namespace hive
