#pragma once
// The data check: loads every scene, template and data asset the way the game does
// (types, references, required fields), then runs the game's own rules over each
// island. It prints "ok" or one line per fault.
#include <functional>
#include <string>
#include <vector>

namespace hive {

class Asset;
class GameObject;
class Engine;

struct IslandCheckContext {
    std::string file;                     // data/scenes/island1.json
    const std::vector<GameObject*>& roots;  // the island, built but not live
    Engine& engine;
};

// A rule over one island: appends one line per fault ("file: what is wrong").
using IslandRule = std::function<void(const IslandCheckContext&, std::vector<std::string>& faults)>;
// A rule over one asset or template that loaded, with the file it came from.
using AssetRule = std::function<void(const std::string& file, Asset& asset, std::vector<std::string>& faults)>;

class DataCheck {
public:
    // Game folders register their rules from static objects.
    static void RegisterIslandRule(const std::string& name, IslandRule rule);
    static void RegisterAssetRule(const std::string& name, AssetRule rule);

    // Checks the data folder; returns every fault found.
    static std::vector<std::string> Run(const std::string& dataDir);
};

// "hive-isles check-data": prints the faults or "ok"; returns the exit code.
int RunDataCheck(const std::string& dataDir);

}  // namespace hive
