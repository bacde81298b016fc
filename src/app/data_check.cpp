#include "app/data_check.h"

#include <filesystem>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>

#include "app/unused_assets.h"
#include "platform/engine.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"

namespace hive {

namespace fs = std::filesystem;

std::vector<std::string> DataCheck::Run(const std::string& dataDir, std::vector<std::string>* unused) {
    std::vector<std::string> faults;
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(std::move(options));

    // Every asset and template loads on its own, and something uses it.
    std::map<std::string, std::string> loaded;
    for (const auto& [name, path] : engine.resources().Index()) {
        std::string error;
        Asset* asset = engine.resources().Find(name, error);
        if (!asset) {
            faults.push_back(error.empty() ? path + ": cannot be loaded" : error);
            continue;
        }
        loaded.emplace(name, path);
        DataRules::CheckAsset(path, *asset, faults);
    }
    for (std::string& fault : UnusedAssets(dataDir, loaded))
        (unused ? *unused : faults).push_back(std::move(fault));

    // Every island in the build order loads and keeps the game's rules.
    const int count = engine.sceneCount();
    if (count == 0) faults.push_back(dataDir + "/scenes/build.json: no scenes listed");
    for (int i = 0; i < count; ++i) {
        const std::string file = dataDir + "/scenes/" + engine.SceneNameAt(i) + ".json";
        nlohmann::json doc;
        std::string error;
        std::vector<GameObject*> roots;
        if (!SceneLoader::ReadJsonFile(file, doc, error) ||
            !SceneLoader::BuildScene(doc, file, roots, error)) {
            faults.push_back(error);
            continue;
        }
        IslandCheckContext ctx{file, roots, engine};
        DataRules::CheckIsland(ctx, faults);
        for (GameObject* g : roots) delete g;
    }
    return faults;
}

int RunDataCheck(const std::string& dataDir) {
    const std::vector<std::string> faults = DataCheck::Run(dataDir);
    if (faults.empty()) {
        std::cout << "ok\n";
        return 0;
    }
    for (const std::string& f : faults) std::cout << f << "\n";
    return 1;
}

}  // namespace hive
