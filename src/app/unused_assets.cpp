#include "app/unused_assets.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "map/zone_color.h"
#include "platform/reflect.h"

namespace hive {

namespace fs = std::filesystem;

namespace {

void CollectStrings(const nlohmann::json& value, std::set<std::string>& out) {
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        out.insert(s);
        // A reference may name an asset with a path or a component after it ("Bee:Bee").
        if (const size_t colon = s.find(':'); colon != std::string::npos) out.insert(s.substr(0, colon));
    } else if (value.is_array() || value.is_object()) {
        for (const auto& item : value) CollectStrings(item, out);
    }
}

}  // namespace

std::vector<std::string> UnusedAssets(const std::string& dataDir,
                                      const std::map<std::string, std::string>& index) {
    std::set<std::string> named;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        std::ifstream in(it->path());
        // A document that does not parse is reported by the loading checks.
        const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
        if (!doc.is_discarded()) CollectStrings(doc, named);
    }
    // Loaded by names the game makes from a zone's colour (FlowerBox, Beehive).
    const EnumInfo& colours = EnumInfoOf<ZoneColor>();
    for (const auto& [colour, value] : colours.entries) {
        named.insert("Petal_" + colour);
        named.insert("BeehiveData" + colour);
    }
    std::vector<std::string> faults;
    for (const auto& [name, file] : index)
        if (!named.count(name))
            faults.push_back(file + ": nothing uses the asset \"" + name +
                             "\" (no scene, template or asset names it)");
    return faults;
}

}  // namespace hive
