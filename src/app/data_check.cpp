#include "app/data_check.h"

#include <filesystem>
#include <iostream>
#include <map>

#include "platform/engine.h"
#include "platform/scene_loader.h"

namespace hive {

namespace fs = std::filesystem;

namespace {
std::map<std::string, IslandRule>& Rules() {
    static auto* rules = new std::map<std::string, IslandRule>();
    return *rules;
}
std::map<std::string, AssetRule>& AssetRules() {
    static auto* rules = new std::map<std::string, AssetRule>();
    return *rules;
}
}  // namespace

void DataCheck::RegisterIslandRule(const std::string& name, IslandRule rule) { Rules()[name] = std::move(rule); }
void DataCheck::RegisterAssetRule(const std::string& name, AssetRule rule) { AssetRules()[name] = std::move(rule); }

std::vector<std::string> DataCheck::Run(const std::string& dataDir) {
    std::vector<std::string> faults;
    EngineOptions options;
    options.dataDir = dataDir;
    Engine engine(std::move(options));

    // Every asset and template loads on its own.
    for (const auto& [name, path] : engine.resources().Index()) {
        std::string error;
        Asset* asset = engine.resources().Find(name, error);
        if (!asset) {
            faults.push_back(error.empty() ? path + ": cannot be loaded" : error);
            continue;
        }
        for (const auto& [ruleName, rule] : AssetRules()) rule(path, *asset, faults);
    }

    // Every island in the build order loads and keeps the game's rules.
    const int count = engine.sceneCount();
    if (count == 0) faults.push_back(dataDir + "/scenes/build.json: no scenes listed");
    for (int i = 0; i < count; ++i) {
        const std::string file = dataDir + "/scenes/" + engine.SceneNameAt(i) + ".json";
        nlohmann::json doc;
        std::string error;
        std::vector<GameObject*> roots;
        if (!SceneLoader::ReadJsonFile(file, doc, error) || !SceneLoader::BuildScene(doc, file, roots, error)) {
            faults.push_back(error);
            continue;
        }
        IslandCheckContext ctx{file, roots, engine};
        for (const auto& [ruleName, rule] : Rules()) rule(ctx, faults);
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
