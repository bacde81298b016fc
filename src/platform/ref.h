#pragma once
// Ref<T>: a safe reference to a scene object or component (or an interface that a
// component implements). It stores only the target's id; `if (ref)` tells whether
// the target still exists and `ref->` reaches it. Tweens, routines and callbacks
// that outlive a call hold a Ref, never a raw pointer.
#include <cassert>
#include <type_traits>

#include "platform/object.h"

namespace hive {

class RefBase {
  public:
    ObjectId id() const { return _id; }
    void SetId(ObjectId id) { _id = id; }
    Object* object() const { return Object::Resolve(_id); }

  protected:
    ObjectId _id;
};

template <class T>
class Ref : public RefBase {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (!target) return;
        if constexpr (std::is_base_of_v<Object, T>) {
            _id = static_cast<const Object*>(target)->id();
        } else {
            const Object* o = dynamic_cast<const Object*>(target);
            if (o) _id = o->id();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Object* o = Object::Resolve(_id);
        if (!o) return nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(o);
        } else {
            return dynamic_cast<T*>(o);
        }
    }
    T* operator->() const {
        T* p = get();
        assert(p && "Ref used after its target was destroyed");
        return p;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return _id == o._id; }
    bool operator==(const T* p) const { return get() == p; }
    void Reset() { _id = {}; }
};

}  // namespace hive
