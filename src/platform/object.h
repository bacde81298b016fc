#pragma once
// Every scene object and component is an Object with an id of slot index and
// generation. Ref<T> keeps only the id, so a reference to something destroyed reads
// as null instead of dangling. The registry outlives every engine, so ids of one
// test's engine can never alias objects of the next one.
#include <cstdint>

#include "platform/slot_map.h"

namespace hive {

using ObjectId = SlotId;

class Object;

namespace detail {
// Objects are only made once main() runs (component types register without making
// any), so this is always constructed before its first use.
inline SlotMap<Object*> g_objectRegistry;
}  // namespace detail

class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return _id; }

    // The live object behind an id, or null once it is destroyed. Inline: every tween
    // and routine asks this once per frame.
    static Object* Resolve(ObjectId id) {
        Object* const* o = detail::g_objectRegistry.Get(id);
        return o ? *o : nullptr;
    }
    static uint32_t LiveCount() { return static_cast<uint32_t>(detail::g_objectRegistry.size()); }

  private:
    ObjectId _id;
};

}  // namespace hive
