#pragma once
// Every scene object and component is an Object with an id of slot index and
// generation. Ref<T> keeps only the id, so a reference to something destroyed reads
// as null instead of dangling. The registry outlives every engine, so ids of one
// test's engine can never alias objects of the next one.
#include <cstdint>

namespace hive {

struct ObjectId {
    uint32_t index = 0;  // 0 is the null id
    uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
    explicit operator bool() const { return index != 0; }
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return _id; }

    // The live object behind an id, or null once it is destroyed.
    static Object* Resolve(ObjectId id);
    static uint32_t LiveCount();

private:
    ObjectId _id;
};

}  // namespace hive
