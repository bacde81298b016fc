#pragma once
// PooledObject: sits on every pooled template beside the component that does the
// real work (a Bee, a ResourceItem, a Flower, a label, an effect). It remembers the
// pool that made the copy and gives the copy back to it.
#include <memory>

#include "platform/engine.h"

namespace hive {

class Pool;

class PooledObject final : public Component {
    HIVE_COMPONENT(PooledObject)
  public:
    // Records the owning pool; only a Pool calls this, once, when it makes the copy.
    void SetPool(Pool* pool);
    // Gives this copy back to its pool. Releasing a copy that is already idle does
    // nothing, so one careless user can never hand the same copy to two others.
    virtual void Release();

    // True while the copy waits in its pool's queue.
    bool idle() const { return _idle; }

  protected:
    // The pool that made this copy, or null once that pool is gone (its scene is
    // being torn down) or for a copy that no pool made.
    Pool* pool() const { return _pool ? *_pool : nullptr; }

  private:
    friend class Pool;
    // Shared with the pool, which empties it when it goes away, so a copy that
    // outlives its pool during a scene unload never reaches freed memory.
    std::shared_ptr<Pool*> _pool;
    bool _idle = false;
};

}  // namespace hive
