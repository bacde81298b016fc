#include "pools/pool.h"

#include <algorithm>

#include "platform/prefetch.h"
#include "pools/pooled_object.h"

namespace hive {

Pool::Pool(const GameObject* templateObject, int32_t startCount, Transform* spawnParent)
    : _template(const_cast<GameObject*>(templateObject)),
      _spawnParent(spawnParent ? &spawnParent->gameObject() : nullptr),
      _hasSpawnParent(spawnParent != nullptr),
      _handle(std::make_shared<Pool*>(this)) {
    for (int32_t i = 0; i < startCount; ++i) {
        PooledObject* copy = CreateObject();
        if (!copy) break;
        PushBack(copy);
    }
}

Pool::~Pool() {
    *_handle = nullptr;
}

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

[[gnu::always_inline]] inline void Pool::PrefetchNext() const {
    // Each step reads only what the step before asked for, a request earlier: a copy's registry
    // entry, then the copy, its object, the object's component list, placement and old parent,
    // and last the components and the parent's object and placement, which the activation and
    // the next user's placing and reparenting read.
    const size_t size = _ring.size();
    auto copy = [&](size_t k) -> PooledObject* {
        return k < _count ? _ring[(_head + k) % size].get() : nullptr;
    };
    if (4 < _count) detail::g_objectRegistry.Prefetch(_ring[(_head + 4) % size].id().index);
    if (PooledObject* p = copy(3)) PrefetchBytes(p, sizeof(PooledObject));
    if (PooledObject* p = copy(2)) PrefetchBytes(&p->gameObject(), sizeof(GameObject));
    detail::TransformStore& store = detail::TransformStore::Get();
    // Its placement too, and its old parent's: the next user places and reparents it.
    auto placement = [&store](const Transform& t) {
        store.PrefetchTurn(t.storeIndex());
        PrefetchBytes(&store.world(t.storeIndex()), sizeof(Mat4));
        store.PrefetchKin(t.storeIndex());  // its place in its parent's list of children
    };
    if (PooledObject* p = copy(1)) {
        const GameObject& g = p->gameObject();
        if (!g.components().empty())
            PrefetchBytes(g.components().data(), g.components().size() * sizeof(g.components()[0]));
        if (const Transform* parent = g.transform().parent()) PrefetchBytes(parent, sizeof(Transform));
        placement(g.transform());
    }
    if (PooledObject* p = copy(0)) {
        const GameObject& g = p->gameObject();
        for (const auto& c : g.components()) PrefetchBytes(c.get(), 64);
        if (const Transform* parent = g.transform().parent()) {
            PrefetchBytes(&parent->gameObject(), sizeof(GameObject));
            placement(*parent);
            // Placing the copy in the world before it moves to its new parent takes it out of
            // the old parent's space: that parent's inverse.
            PrefetchBytes(&store.inverse(parent->storeIndex()), sizeof(Mat4));
            // Making that inverse makes the old parent's world matrix first, and that of the parent
            // above it: a bee's item handle under a bee that has flown on since.
            if (const Transform* above = parent->parent()) {
                store.PrefetchTurn(above->storeIndex());
                PrefetchBytes(&store.world(above->storeIndex()), sizeof(Mat4));
            }
            // Leaving the parent relinks the siblings on either side (its own entry, asked for a
            // step before, names them).
            const detail::TransformKin& kin = store.kin(g.transform().storeIndex());
            store.PrefetchKin(kin.previousSibling);
            store.PrefetchKin(kin.nextSibling);
        }
    }
}

PooledObject* Pool::GetObject() {
    // Copies destroyed behind the pool's back are dropped rather than handed out.
    while (_count > 0 && !Front()) PopFront();
    PooledObject* obj = nullptr;
    if (_count == 0) {
        obj = CreateObject();
        if (!obj) return nullptr;
    } else {
        obj = Front().get();
        PopFront();
        PrefetchNext();
    }
    obj->_idle = false;
    obj->gameObject().SetActive(true);
    return obj;
}

void Pool::ReturnToPool(PooledObject* obj) {
    if (!obj || obj->_idle) return;
    obj->_idle = true;
    obj->gameObject().SetActive(false);
    PushBack(obj);
}

void Pool::PushBack(Ref<PooledObject> obj) {
    if (_count == _ring.size()) {
        // Full: unwrap into a ring twice the size.
        std::vector<Ref<PooledObject>> grown(std::max<size_t>(16, _ring.size() * 2));
        for (size_t i = 0; i < _count; ++i) grown[i] = _ring[(_head + i) % _ring.size()];
        _ring.swap(grown);
        _head = 0;
    }
    _ring[(_head + _count) % _ring.size()] = obj;
    ++_count;
}

void Pool::PopFront() {
    _ring[_head].Reset();
    _head = (_head + 1) % _ring.size();
    --_count;
}

size_t Pool::idleCount() const {
    size_t n = 0;
    for (size_t i = 0; i < _count; ++i) n += _ring[(_head + i) % _ring.size()] ? 1 : 0;
    return n;
}

}  // namespace hive
