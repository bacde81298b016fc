#include "platform/scene.h"

#include "platform/game_object.h"

namespace hive {

Scene::~Scene() {
    for (GameObject* g : roots()) delete g;
}

void Scene::AddRoot(GameObject* g) {
    g->_rootIndex = static_cast<uint32_t>(_roots.size());
    _roots.push_back(g);
}

void Scene::RemoveRoot(GameObject* g) {
    const size_t i = g->_rootIndex;
    if (i >= _roots.size() || _roots[i] != g) return;  // not one of ours
    _roots[i] = nullptr;
    ++_rootHoles;
    if (_rootHoles == _roots.size() || (_rootHoles >= 64 && _rootHoles * 2 >= _roots.size())) Squeeze();
}

void Scene::SetRoots(std::vector<GameObject*> roots) {
    _roots = std::move(roots);
    _rootHoles = 0;
    for (size_t i = 0; i < _roots.size(); ++i) _roots[i]->_rootIndex = static_cast<uint32_t>(i);
}

void Scene::Squeeze() const {
    size_t w = 0;
    for (GameObject* g : _roots) {
        if (!g) continue;
        g->_rootIndex = static_cast<uint32_t>(w);
        _roots[w++] = g;
    }
    _roots.resize(w);
    _rootHoles = 0;
}

GameObject* Scene::Find(const std::string& name) const {
    for (GameObject* g : roots())
        if (GameObject* found = g->FindInChildren(name)) return found;
    return nullptr;
}

GameObject* Scene::FindPath(const std::string& path) const {
    std::string p = path;
    if (!p.empty() && p[0] == '/') p = p.substr(1);
    size_t slash = p.find('/');
    std::string first = p.substr(0, slash);
    for (GameObject* g : roots()) {
        if (g->name() != first) continue;
        if (slash == std::string::npos) return g;
        Transform* t = g->transform().Find(p.substr(slash + 1));
        return t ? &t->gameObject() : nullptr;
    }
    return nullptr;
}

}  // namespace hive
