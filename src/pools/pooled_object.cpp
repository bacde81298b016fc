#include "pools/pooled_object.h"

#include "pools/pool.h"

namespace hive {

HIVE_REGISTER_COMPONENT(PooledObject);

void PooledObject::SetPool(Pool* pool) {
    _pool = pool ? pool->_handle : nullptr;
}

void PooledObject::Release() {
    if (Pool* p = pool()) p->ReturnToPool(this);
}

}  // namespace hive
