#pragma once
// Scene: the roots of one loaded island (or test scene) with its name and build index.
#include <string>
#include <vector>

namespace hive {

class GameObject;

class Scene {
  public:
    Scene(std::string name, int buildIndex) : _name(std::move(name)), _buildIndex(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return _name; }
    int buildIndex() const { return _buildIndex; }
    const std::vector<GameObject*>& roots() const {
        if (_rootHoles > 0) Squeeze();
        return _roots;
    }

    // First object with this name, depth first over the roots, inactive ones included.
    GameObject* Find(const std::string& name) const;
    // An absolute path of names: "/Root/Child".
    GameObject* FindPath(const std::string& path) const;

  private:
    friend class Engine;
    friend class Transform;
    friend class SceneLoader;
    // The roots keep their order. One that leaves them (moved under a parent, destroyed) leaves a
    // hole, squeezed out once the holes are a good share of the list or when the list is read: a
    // pool's first copies are roots by the thousand, and leave one by one as they are handed out.
    void AddRoot(GameObject* g);
    void RemoveRoot(GameObject* g);
    void SetRoots(std::vector<GameObject*> roots);
    void Squeeze() const;

    std::string _name;
    int _buildIndex;
    mutable std::vector<GameObject*> _roots;  // owned; null where a root left
    mutable size_t _rootHoles = 0;
};

}  // namespace hive
