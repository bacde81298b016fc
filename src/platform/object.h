#pragma once
// Every scene object and component is an Object with an id of slot index and
// generation. Ref<T> keeps only the id, so a reference to something destroyed reads
// as null instead of dangling. The registry outlives every engine, so ids of one
// test's engine can never alias objects of the next one.
#include <cstdint>
#include <vector>

namespace hive {

struct ObjectId {
    uint32_t index = 0;  // 0 is the null id
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object;

namespace detail {
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
struct ObjectRegistry {
    std::vector<ObjectSlot> slots = std::vector<ObjectSlot>(1);  // slot 0 is never used
    std::vector<uint32_t> freeList;
    uint32_t live = 0;
};
// Objects are only made once main() runs (component types register without making
// any), so this is always constructed before its first use.
inline ObjectRegistry g_objectRegistry;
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
        const detail::ObjectRegistry& r = detail::g_objectRegistry;
        if (id.index == 0 || id.index >= r.slots.size()) return nullptr;
        const detail::ObjectSlot& s = r.slots[id.index];
        return s.generation == id.generation ? s.object : nullptr;
    }
    static uint32_t LiveCount() { return detail::g_objectRegistry.live; }

private:
    ObjectId _id;
};

}  // namespace hive
