#include "platform/object.h"

namespace hive {

Object::Object() {
    detail::ObjectRegistry& r = detail::g_objectRegistry;
    uint32_t index;
    if (!r.freeList.empty()) {
        index = r.freeList.back();
        r.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    r.slots[index].object = this;
    _id = ObjectId{index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    detail::ObjectRegistry& r = detail::g_objectRegistry;
    detail::ObjectSlot& s = r.slots[_id.index];
    s.object = nullptr;
    ++s.generation;
    if (s.generation == 0) s.generation = 1;
    r.freeList.push_back(_id.index);
    --r.live;
}

}  // namespace hive
