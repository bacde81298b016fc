#pragma once
// Pool: the idle copies of one template in a first-in, first-out queue. A request
// takes the copy that came back first (or makes a new one when none is idle) and
// activates it; a release deactivates the copy and queues it again. Nothing else is
// reset: the next user places, parents and fills the copy as it needs. The pool
// grows by one copy per request that finds it empty and never shrinks; copies are
// scene objects and live until their scene goes.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine.h"

namespace hive {

class PooledObject;

class Pool {
  public:
    // templateObject: a prefab root or a scene object, copied for every new copy.
    // The first startCount copies are made at once, idle, under spawnParent (null:
    // the scene root), keeping the template's local placement under that parent.
    Pool(const GameObject* templateObject, int32_t startCount, Transform* spawnParent);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // An active copy. Null only for a pool without a template.
    PooledObject* GetObject();
    // Takes a copy back: deactivated and queued at the back. A copy already idle is
    // ignored; queueing it twice would let two users receive the same object.
    void ReturnToPool(PooledObject* obj);

    // Idle copies waiting in the queue.
    size_t idleCount() const;

  private:
    friend class PooledObject;
    PooledObject* CreateObject();
    // The queue is a ring over storage that only ever grows: a deque hands a block back and takes a
    // new one every few dozen releases, which in the farming loop is an allocation every frame.
    void PushBack(Ref<PooledObject> obj);
    void PopFront();
    Ref<PooledObject>& Front() { return _ring[_head]; }
    // The idle copies are handed out in queue order, so the next few are known: asks the caches
    // for what they will read, a step further along for each one nearer the front. Inline, as
    // every function that only prefetches must be (see platform/prefetch.h).
    void PrefetchNext() const;

    Ref<GameObject> _template;
    Ref<GameObject> _spawnParent;
    bool _hasSpawnParent = false;
    std::vector<Ref<PooledObject>> _ring;
    size_t _head = 0;   // the oldest idle copy
    size_t _count = 0;  // idle copies queued from _head on, wrapping round
    std::shared_ptr<Pool*> _handle;
};

}  // namespace hive
