#pragma once
// The game's own rules over its data, run by the data check ("hive-isles check-data"): rules
// over each island in the build order, and rules over each asset or template that loaded.
// Each appends one line per fault ("file: what is wrong"). The rules live with the game and
// register here from static objects; the program's data check loads the data and asks.
#include <functional>
#include <string>
#include <vector>

namespace hive {

class Asset;
class GameObject;
class Engine;

struct IslandCheckContext {
    std::string file;                       // data/scenes/island1.json
    const std::vector<GameObject*>& roots;  // the island, built but not live
    Engine& engine;
};

// A rule over one island: appends one line per fault ("file: what is wrong").
using IslandRule = std::function<void(const IslandCheckContext&, std::vector<std::string>& faults)>;
// A rule over one asset or template that loaded, with the file it came from.
using AssetRule =
    std::function<void(const std::string& file, Asset& asset, std::vector<std::string>& faults)>;

class DataRules {
  public:
    // A name registered again replaces the rule.
    static void RegisterIslandRule(const std::string& name, IslandRule rule);
    static void RegisterAssetRule(const std::string& name, AssetRule rule);

    // Run every rule of the kind, in the order of their names.
    static void CheckIsland(const IslandCheckContext& ctx, std::vector<std::string>& faults);
    static void CheckAsset(const std::string& file, Asset& asset, std::vector<std::string>& faults);
};

}  // namespace hive
