#pragma once
// Part of the data check: assets that nothing uses. An asset counts as used when a scene, a
// template or another asset names it, or when the game loads it by a name it makes (a zone's
// colour gives "Petal_<colour>" and "BeehiveData<colour>"). A file nothing names is dead weight
// in every install, and usually a sign that a name was mistyped where it should be used.
#include <map>
#include <string>
#include <vector>

namespace hive {

// One fault per unused asset, naming its file: "data/assets/sounds/x.wav: nothing uses the
// asset "x" (no scene, template or asset names it)". index: asset name -> file.
std::vector<std::string> UnusedAssets(const std::string& dataDir,
                                      const std::map<std::string, std::string>& index);

}  // namespace hive
