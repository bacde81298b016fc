/*
 * Keeps two maps from rule name to rule, one for islands and one for assets, and runs one kind
 * over what the caller passes in. The rules append to the caller's single fault list, so a later
 * rule can see the lines of the earlier ones.
 */
#include "level/data_rules.h"

#include <map>

namespace hive {

namespace {
// Built on first use, so that the rules' static registrars may run in any order.
std::map<std::string, IslandRule>& IslandRules() {
    // The map is not destroyed at exit, so static destructors can still use it.
    static auto* rules = new std::map<std::string, IslandRule>();
    return *rules;
}
std::map<std::string, AssetRule>& AssetRules() {
    static auto* rules = new std::map<std::string, AssetRule>();
    return *rules;
}
}  // namespace

void DataRules::RegisterIslandRule(const std::string& name, IslandRule rule) {
    IslandRules()[name] = std::move(rule);
}
void DataRules::RegisterAssetRule(const std::string& name, AssetRule rule) {
    AssetRules()[name] = std::move(rule);
}

void DataRules::CheckIsland(const IslandCheckContext& ctx, std::vector<std::string>& faults) {
    for (const auto& [name, rule] : IslandRules()) rule(ctx, faults);
}

void DataRules::CheckAsset(const std::string& file, Asset& asset, std::vector<std::string>& faults) {
    for (const auto& [name, rule] : AssetRules()) rule(file, asset, faults);
}

}  // namespace hive
