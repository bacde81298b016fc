/*
 * Frees a scene's root objects and looks objects up by name or by path, trying the roots in their
 * stored order.
 */
#include "platform/scene.h"

#include "platform/game_object.h"

namespace hive {

Scene::~Scene() {
    for (GameObject* g : _roots) delete g;
}

GameObject* Scene::Find(const std::string& name) const {
    for (GameObject* g : _roots)
        if (GameObject* found = g->FindInChildren(name)) return found;
    return nullptr;
}

GameObject* Scene::FindPath(const std::string& path) const {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = p.substr(1);
    size_t slash = p.find('/');
    std::string first = p.substr(0, slash);
    // The first root with a matching name decides; later roots of the same name are not tried.
    for (GameObject* g : _roots) {
        if (g->name() != first) continue;
        if (slash == std::string::npos) return g;
        Transform* t = g->transform().Find(p.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace hive
