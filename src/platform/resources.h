#pragma once
// Resources: every asset under data/assets and data/prefabs, found by its file name
// without extension ("BeehiveDataYellow", "Petal_Blue", "Bee"), loaded on first use
// and cached. A name that matches nothing gives one clear message naming it.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/log.h"

namespace hive {

class Resources {
  public:
    // Makes an asset from a file; returns null and fills error when it cannot.
    using Loader = std::function<std::unique_ptr<Asset>(const std::string& path, const std::string& name,
                                                        std::string& error)>;

    explicit Resources(std::string dataDir);
    ~Resources();

    const std::string& dataDir() const { return _dataDir; }

    // The asset of that name, or null (with one error line per missing name).
    Asset* Find(const std::string& name);
    // As Find, but also says why in error and logs nothing.
    Asset* Find(const std::string& name, std::string& error);

    template <class T>
    T* Load(const std::string& name) {
        std::string error;
        Asset* a = Find(name, error);
        T* t = dynamic_cast<T*>(a);
        if (!t) {
            if (a) error = Str("asset \"", name, "\" is not a ", T::kTypeName);
            ReportMissing(name, error);
        }
        return t;
    }

    // Registers how files with this extension (".wav") become assets.
    void RegisterLoader(const std::string& extension, Loader loader);
    // Adds an asset made in code (tests, generated content) under its name.
    void Add(std::unique_ptr<Asset> asset);

    // Every asset name found on disk, with its file, for the data check.
    const std::map<std::string, std::string>& Index();

  private:
    void ReportMissing(const std::string& name, const std::string& error);
    void BuildIndex();

    std::string _dataDir;
    bool _indexed = false;
    std::map<std::string, std::string> _index;  // name -> file
    std::map<std::string, std::unique_ptr<Asset>> _loaded;
    std::map<std::string, Loader> _loaders;
    std::set<std::string> _reported;
    std::set<std::string> _loading;  // guards against a prefab that names itself
};

}  // namespace hive
