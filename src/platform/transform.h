#pragma once
// Transform: the placement of a scene object. Local position, rotation and scale
// relative to the parent; world values are derived (and cached until something
// above changes). Children are kept in order. The values themselves live in the
// TransformStore, side by side with every other transform's, under an index that
// stays the transform's for its whole life.
#include <cstddef>
#include <iterator>
#include <string>

#include "platform/transform_store.h"
#include "platform/types.h"

namespace hive {

class GameObject;
class Transform;
namespace detail {
struct CloneScratch;  // engine.cpp
}

// A transform's children in their order, read from the store's lists as they stand: a child that
// leaves or joins while they are walked changes what comes next.
class TransformChildren {
  public:
    class iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Transform*;
        using difference_type = std::ptrdiff_t;
        using pointer = Transform* const*;
        using reference = Transform*;
        iterator() = default;
        explicit iterator(uint32_t at) : _at(at) {}
        Transform* operator*() const { return detail::TransformStore::Get().node(_at).owner; }
        iterator& operator++() {
            _at = detail::TransformStore::Get().kin(_at).nextSibling;
            return *this;
        }
        iterator operator++(int) {
            iterator was = *this;
            ++*this;
            return was;
        }
        bool operator==(const iterator& o) const { return _at == o._at; }

      private:
        uint32_t _at = detail::kNoTransform;
    };
    explicit TransformChildren(uint32_t parent) : _parent(parent) {}
    iterator begin() const { return iterator(detail::TransformStore::Get().kin(_parent).firstChild); }
    iterator end() const { return iterator(); }
    bool empty() const {
        return detail::TransformStore::Get().kin(_parent).firstChild == detail::kNoTransform;
    }

  private:
    uint32_t _parent;
};

class Transform {
  public:
    explicit Transform(GameObject* owner);
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *_owner; }

    Vec3 localPosition() const { return _place->localPosition; }
    Quat localRotation() const { return _node->localRotation; }
    Vec3 localScale() const { return _node->localScale; }
    Vec3 localEulerAngles() const { return EulerFromQuat(_node->localRotation); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(QuatFromEuler(degrees)); }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEuler(degrees)); }

    const Mat4& localToWorld() const;
    // Cached until this transform or one above it changes.
    const Mat4& worldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }
    Vec3 InverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocal() * Vec4(p, 1)); }
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    // Turns so that forward points at target (world), keeping worldUp up where possible.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));

    Transform* parent() const { return _parent; }
    // Moves under a new parent (null: the scene root). worldPositionStays keeps the
    // world placement; otherwise the local values are kept as they are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    // Children are counted and found by walking them in order.
    size_t childCount() const;
    Transform* GetChild(size_t i) const;
    TransformChildren children() const { return TransformChildren(_index); }
    size_t siblingIndex() const;
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(const std::string& path) const;
    bool IsChildOf(const Transform* ancestor) const;  // true for itself too

    // Its entry in the TransformStore, fixed for its life, and the entry's generation: what a
    // tween keeps to write the placement without going through the object.
    uint32_t storeIndex() const { return _index; }
    uint32_t storeGeneration() const { return detail::TransformStore::Get().link(_index).generation; }

  private:
    friend class GameObject;
    friend class Engine;
    friend struct detail::CloneScratch;
    friend class detail::TransformStore;
    void MarkDirty() { detail::TransformStore::Get().MarkDirty(_index); }

    GameObject* _owner;
    Transform* _parent = nullptr;  // its children are listed in the store, owned through GameObject
    uint32_t _index;
    detail::TransformNode* _node;  // the store's blocks never move
    detail::TransformPlace* _place;
};

}  // namespace hive
