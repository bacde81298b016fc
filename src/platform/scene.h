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
    const std::vector<GameObject*>& roots() const { return _roots; }

    // First object with this name, depth first over the roots, inactive ones included.
    GameObject* Find(const std::string& name) const;
    // An absolute path of names: "/Root/Child".
    GameObject* FindPath(const std::string& path) const;

  private:
    friend class Engine;
    friend class Transform;
    friend class SceneLoader;
    std::string _name;
    int _buildIndex;
    std::vector<GameObject*> _roots;  // owned
};

}  // namespace hive
