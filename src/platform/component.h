#pragma once
// Component: the base of every game component. The engine calls the life-cycle
// hooks: OnCreate the first time its object is active in the hierarchy, OnEnable /
// OnDisable as it becomes live or stops being live, Start once before its first
// Update, Update every frame, LateUpdate after every frame's updates and motion,
// OnDestroy when it goes away. Include "platform/engine.h" to use the lookups.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/object.h"
#include "platform/reflect.h"

namespace hive {

class Component;
class GameObject;
class Transform;

// What the engine knows of a component class: its data name, how to make one, its
// place in the frame order, and which per-frame hooks it really overrides (so that
// thousands of components without Update cost nothing per frame).
struct ComponentType {
    std::string name;
    Component* (*create)() = nullptr;
    int executionOrder = 0;
    bool hasUpdate = false;
    bool hasLateUpdate = false;
};

class ComponentRegistry {
  public:
    static void Register(const ComponentType* type);
    static const ComponentType* Find(const std::string& name);
    static std::vector<const ComponentType*> All();
};

class Component : public Object {
  public:
    static constexpr const char* kTypeName = "Component";
    // Lower runs first, for Start and Update alike; equal orders run in creation order.
    static constexpr int kExecutionOrder = 0;

    ~Component() override;

    virtual const ComponentType& type() const = 0;
    virtual void Reflect(FieldVisitor&) {}

    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    GameObject& gameObject() const { return *_gameObject; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled, created, and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool started() const { return _started; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* AddComponent() const;

  private:
    friend class GameObject;
    friend class Engine;
    GameObject* _gameObject = nullptr;
    uint64_t _sequence = 0;  // creation order
    bool _enabled = true;
    bool _created = false;  // OnCreate has run
    bool _live = false;     // OnEnable has run without a matching OnDisable
    bool _started = false;
    bool _inStartQueue = false;
    bool _destroyPending = false;
};

namespace detail {
template <class T>
const ComponentType& MakeComponentType(const char* name) {
    static const ComponentType type = [name] {
        ComponentType t;
        t.name = name;
        t.create = []() -> Component* { return new T(); };
        t.executionOrder = T::kExecutionOrder;
        t.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
        t.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
        return t;
    }();
    return type;
}
struct ComponentRegistrar {
    explicit ComponentRegistrar(const ComponentType& t) { ComponentRegistry::Register(&t); }
};
}  // namespace detail

}  // namespace hive

// In the class body of every component.
#define HIVE_COMPONENT(T)                                \
  public:                                                \
    using HiveComponentSelf = T;                         \
    static constexpr const char* kTypeName = #T;         \
    static const ::hive::ComponentType& StaticType() {   \
        return ::hive::detail::MakeComponentType<T>(#T); \
    }                                                    \
    const ::hive::ComponentType& type() const override { \
        return StaticType();                             \
    }                                                    \
                                                         \
  private:

// Once per component, in its .cpp file: makes the type known to scene data by name.
#define HIVE_REGISTER_COMPONENT(T) \
    static const ::hive::detail::ComponentRegistrar hive_registrar_##T(T::StaticType())
