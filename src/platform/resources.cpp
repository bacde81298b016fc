/*
 * Finds assets by bare name and caches them, and keeps the table of data asset types by name. A
 * lookup tries the cache first, then the index of files, which is built on first need, and then
 * picks a builder by extension: JSON goes through SceneLoader, the rest through the registered
 * loaders. Resources owns what it caches and hands out raw pointers.
 */
#include "platform/resources.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/game_object.h"
#include "platform/scene_loader.h"

namespace hive {

namespace fs = std::filesystem;

namespace {
// Created on first call and never deleted, so types can register during static initialisation in
// any order and still be found during shutdown.
std::map<std::string, const DataAssetType*>& AssetTypes() {
    static auto* types = new std::map<std::string, const DataAssetType*>();
    return *types;
}
}  // namespace

void DataAssetRegistry::Register(const DataAssetType* type) {
    AssetTypes()[type->name] = type;
}
const DataAssetType* DataAssetRegistry::Find(const std::string& name) {
    auto it = AssetTypes().find(name);
    return it == AssetTypes().end() ? nullptr : it->second;
}

Prefab::Prefab(std::unique_ptr<GameObject> root) : _root(std::move(root)) {}
Prefab::~Prefab() = default;

Resources::Resources(std::string dataDir) : _dataDir(std::move(dataDir)) {}
Resources::~Resources() = default;

void Resources::BuildIndex() {
    // Set even if both folders are missing, so the disk is scanned once and files added later are
    // not seen.
    _indexed = true;
    for (const char* folder : {"assets", "prefabs"}) {
        fs::path root = fs::path(_dataDir) / folder;
        std::error_code ec;
        if (!fs::is_directory(root, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            // The extension is dropped, so Bee.png and Bee.json clash. The assets folder is walked
            // first and wins over prefabs.
            const std::string name = it->path().stem().string();
            const std::string path = it->path().string();
            if (_index.count(name)) {
                Log::Warn(Str("two assets are named \"", name, "\": ", _index[name], " and ", path,
                              "; using the first"));
                continue;
            }
            _index[name] = path;
        }
    }
}

const std::map<std::string, std::string>& Resources::Index() {
    if (!_indexed) BuildIndex();
    return _index;
}

// The key must include the dot, as in ".wav", because Find compares it with path.extension().
// Registering an extension again replaces its loader.
void Resources::RegisterLoader(const std::string& extension, Loader loader) {
    _loaders[extension] = std::move(loader);
}

// Replacing an asset of the same name destroys the old one, so pointers to it must no longer be
// used.
void Resources::Add(std::unique_ptr<Asset> asset) {
    const std::string name = asset->name();
    _loaded[name] = std::move(asset);
}

Asset* Resources::Find(const std::string& name) {
    std::string error;
    Asset* a = Find(name, error);
    if (!a) ReportMissing(name, error);
    return a;
}

void Resources::ReportMissing(const std::string& name, const std::string& error) {
    // insert reports true only the first time, so a name is logged once even if a later failure
    // has another cause.
    if (_reported.insert(name).second)
        Log::Error(error.empty() ? Str("asset \"", name, "\" not found") : error);
}

Asset* Resources::Find(const std::string& name, std::string& error) {
    // Checked before the index, so an asset given to Add hides a file of the same name.
    if (auto it = _loaded.find(name); it != _loaded.end()) return it->second.get();
    if (!_indexed) BuildIndex();
    auto it = _index.find(name);
    if (it == _index.end()) {
        error = Str("asset \"", name, "\" not found");
        return nullptr;
    }
    // A name still in this set is being built further up the call stack, so finding it again means
    // a cycle.
    if (_loading.count(name)) {
        error = Str("asset \"", name, "\" refers to itself");
        return nullptr;
    }
    _loading.insert(name);
    const fs::path path(it->second);
    const std::string ext = path.extension().string();
    std::unique_ptr<Asset> asset;
    if (ext == ".json") {
        nlohmann::json doc;
        if (SceneLoader::ReadJsonFile(path.string(), doc, error)) {
            const bool isPrefab = path.string().find("/prefabs/") != std::string::npos;
            if (isPrefab) {
                if (auto root = SceneLoader::BuildPrefab(doc, path.string(), error))
                    asset = std::make_unique<Prefab>(std::move(root));
            } else {
                asset = SceneLoader::BuildDataAsset(doc, path.string(), error);
            }
        }
    } else if (auto loader = _loaders.find(ext); loader != _loaders.end()) {
        asset = loader->second(path.string(), name, error);
    } else {
        error = Str("asset \"", name, "\": no loader for ", ext, " files");
    }
    // Cleared on failure too; otherwise the next lookup would wrongly report a self-reference.
    // Failures are not cached, so that lookup reads the file again.
    _loading.erase(name);
    if (!asset) return nullptr;
    asset->SetName(name);
    Asset* raw = asset.get();
    _loaded[name] = std::move(asset);
    return raw;
}

}  // namespace hive
