#pragma once
// The data check: loads every scene, template and data asset the way the game does
// (types, references, required fields), then runs the game's own rules over each
// island. It prints "ok" or one line per fault.
#include <string>
#include <vector>

#include "level/data_rules.h"

namespace hive {

class DataCheck {
  public:
    // The game's rules register with DataRules (level/data_rules.h); these are the same registries.
    static void RegisterIslandRule(const std::string& name, IslandRule rule) {
        DataRules::RegisterIslandRule(name, std::move(rule));
    }
    static void RegisterAssetRule(const std::string& name, AssetRule rule) {
        DataRules::RegisterAssetRule(name, std::move(rule));
    }

    // Checks the data folder; returns every fault found. With `unused` given, assets that
    // nothing uses go there instead of among the faults: a designer's new sound that is not
    // wired up yet does not stop the game from playing, only check-data refuses it.
    static std::vector<std::string> Run(const std::string& dataDir,
                                        std::vector<std::string>* unused = nullptr);
};

// "hive-isles check-data": prints the faults or "ok"; returns the exit code.
int RunDataCheck(const std::string& dataDir);

}  // namespace hive
