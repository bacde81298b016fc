#pragma once
// GameObject: a named scene object with a transform, an active flag and the
// components it owns. It owns its children; a root belongs to its scene (or to the
// template that holds it).
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/component.h"
#include "platform/transform.h"

namespace hive {

class Scene;

// A component type that is final and declares itself a component (HIVE_COMPONENT in its own
// body, not only in a base's): its objects are exactly those whose type() is its StaticType().
template <class T>
inline constexpr bool kExactType = [] {
    if constexpr (requires { typename T::HiveComponentSelf; })
        return std::is_final_v<T> && std::is_same_v<typename T::HiveComponentSelf, T>;
    else
        return false;
}();

class GameObject : public Object {
  public:
    static constexpr const char* kTypeName = "GameObject";

    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    // Activation runs OnCreate (first time) and OnEnable of every component below that
    // becomes live; deactivation runs their OnDisable.
    void SetActive(bool active);

    // The scene it lives in; null for templates.
    Scene* scene() const { return _scene; }
    bool destroyPending() const { return _destroyPending; }

    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    template <class T>
    T* GetComponent() const {
        if constexpr (kExactType<T>) {
            // Nothing derives from T: a component is one exactly when its type is T's, which a
            // comparison tells without the cast's walk over the class tree.
            const ComponentType* type = &T::StaticType();
            for (const auto& c : _components)
                if (&c->type() == type) return static_cast<T*>(c.get());
        } else {
            for (const auto& c : _components)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const Transform* t = &_transform; t; t = t->parent()) {
            const GameObject& g = t->gameObject();
            if (!includeInactive && !g.activeInHierarchy() && g._scene) continue;
            if (T* c = g.GetComponent<T>()) return c;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(*this, includeInactive, out, false);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(*this, includeInactive, out, true);
        return out.empty() ? nullptr : out.front();
    }

    // Adds a component at run time; on a live object it runs OnCreate and OnEnable at once.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const ComponentType& type);

    // Depth-first search of the subtree (itself included) by name, inactive objects too.
    GameObject* FindInChildren(const std::string& name);

  private:
    friend class Engine;
    friend class Transform;
    friend class SceneLoader;
    friend class Scene;
    friend struct detail::CloneScratch;

    template <class T>
    static void CollectInChildren(const GameObject& g, bool includeInactive, std::vector<T*>& out,
                                  bool first) {
        if (!includeInactive && !g.activeInHierarchy()) return;
        for (const auto& c : g._components)
            if (auto* t = dynamic_cast<T*>(c.get())) {
                out.push_back(t);
                if (first) return;
            }
        for (const Transform* child : g._transform.children()) {
            CollectInChildren<T>(child->gameObject(), includeInactive, out, first);
            if (first && !out.empty()) return;
        }
    }

    // Recomputes activeInHierarchy below this object and runs the hooks it calls for.
    void RefreshActive(bool parentActive);

    std::string _name;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    Scene* _scene = nullptr;
    uint32_t _rootIndex = 0;  // its place in its scene's roots, while it is one
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyPending = false;
};

template <class T>
T* Component::GetComponent() const {
    return _gameObject->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return _gameObject->GetComponentInParent<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return _gameObject->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return _gameObject->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::AddComponent() const {
    return _gameObject->AddComponent<T>();
}

}  // namespace hive
