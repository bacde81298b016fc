#include "platform/game_object.h"

#include "platform/engine.h"

namespace hive {

GameObject::GameObject(std::string name) : _name(std::move(name)), _transform(this) {}

GameObject::~GameObject() {
    // Children first, in their order (each leaves the list as it goes), then our own components.
    for (auto first = _transform.children().begin(); first != _transform.children().end();
         first = _transform.children().begin())
        delete &(*first)->gameObject();
    _components.clear();
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (!_scene) return;  // templates are never live
    if (Engine* e = Engine::TryCurrent()) e->ApplyActivation(this);
}

Component* GameObject::AddComponent(const ComponentType& type) {
    Component* c = type.create();
    // Set before the engine is told, because the component's own GetComponent goes through this
    // pointer.
    c->_gameObject = this;
    _components.emplace_back(c);
    if (Engine* e = Engine::TryCurrent(); e && _scene) e->OnComponentAdded(c);
    return c;
}

GameObject* GameObject::FindInChildren(const std::string& name) {
    // Tested before descending, so a parent wins over a descendant of the same name.
    if (_name == name) return this;
    for (Transform* c : _transform.children())
        if (GameObject* found = c->gameObject().FindInChildren(name)) return found;
    return nullptr;
}

}  // namespace hive
