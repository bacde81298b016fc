/*
 * Keeps the table that finds component types by name, and passes a component's enabled switch on
 * to the engine.
 */
#include "platform/component.h"

#include <map>

#include "platform/engine.h"
#include "platform/game_object.h"

namespace hive {
namespace {
std::map<std::string, const ComponentType*>& Types() {
    // Built on first use, because registrars in other .cpp files run during static initialisation
    // in no fixed order. It is never deleted, so it outlives static destructors.
    static auto* types = new std::map<std::string, const ComponentType*>();
    return *types;
}
}  // namespace

void ComponentRegistry::Register(const ComponentType* type) {
    Types()[type->name] = type;
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
    auto it = Types().find(name);
    return it == Types().end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentRegistry::All() {
    std::vector<const ComponentType*> out;
    for (auto& [name, t] : Types()) out.push_back(t);
    return out;
}

Component::~Component() = default;

Transform& Component::transform() const {
    return _gameObject->transform();
}
const std::string& Component::name() const {
    return _gameObject->name();
}

bool Component::isActiveAndEnabled() const {
    return _live;
}

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // Stored before the engine is told; without a current engine only the flag changes.
    _enabled = enabled;
    if (Engine* e = Engine::TryCurrent()) e->SetComponentEnabled(this, enabled);
}

}  // namespace hive
