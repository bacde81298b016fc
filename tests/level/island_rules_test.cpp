// The game's rules of the data check, each shown on a copy of the real data with one thing
// broken: the check must name that fault. The committed data passing is in data_check_test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/data_check.h"
#include "platform/component.h"
#include "support/temp_dir.h"

namespace hive {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that is missing or not valid JSON makes the parse throw, so a case with a wrong path
// fails at once and does not go on with an empty document.
json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in);
}

// The stream is a temporary that closes at the end of the statement, so the file is complete on
// disk before the data check opens it.
void WriteJson(const std::string& path, const json& doc) {
    std::ofstream(path) << doc.dump(1);
}

// The object at a path of names from the scene's top ("/Hives/Meadow/Beehive_1").
json* At(json& scene, const std::string& path) {
    // Each round takes one name and goes one level down. For "/Hives/Meadow/Beehive_1" the names
    // start at 1, 7 and 14, and the last has no slash after it, which ends the search. The result
    // points into the scene, so it is good only until an array holding that object grows or
    // shrinks.
    json* list = &scene["objects"];
    json* found = nullptr;
    size_t start = 1;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string name =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Cleared at each level, so a name missing further down gives null and not the parent
        // found a round earlier. Of several siblings with one name the last wins.
        found = nullptr;
        for (json& o : *list)
            if (o["name"] == name) found = &o;
        if (!found || slash == std::string::npos) return found;
        list = &(*found)["children"];
        start = slash + 1;
    }
    // Reached only for an empty path; the other paths return from inside the loop.
    return found;
}

json& Component(json& object, const std::string& type) {
    for (json& c : object["components"])
        if (c["type"] == type) return c;
    // The failure is recorded but does not stop the test. The caller still needs something to
    // refer to, so it gets a null value that can be written to without touching the scene.
    ADD_FAILURE() << "no " << type << " on " << object["name"];
    static json none;
    return none;
}

// Every string of the document that names `from` as a path names `to` instead.
void ReplaceInStrings(json& doc, const std::string& from, const std::string& to) {
    // Only values are looked at, not the keys of objects. A match may lie anywhere in a string, so
    // a caller who wants whole names must put the character that ends the name into `from`.
    if (doc.is_string()) {
        std::string s = doc.get<std::string>();
        // The search goes on behind the inserted text, so a `to` that contains `from` is not
        // replaced again without end.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        doc = s;
    } else if (doc.is_structured()) {
        for (auto& v : doc) ReplaceInStrings(v, from, to);
    }
}

// Renames the object at `path` and every reference to it.
void Rename(json& scene, const std::string& path, const std::string& name) {
    json* o = At(scene, path);
    // This leaves Rename only; the test itself runs on with the scene unchanged, and then also
    // reports that the expected fault was not named.
    ASSERT_NE(o, nullptr) << path;
    (*o)["name"] = name;
    // Keeps the parent's part with its slash: "/Hives/Glade_1/Beehive_4" renamed to "42" becomes
    // "/Hives/Glade_1/42".
    const std::string renamed = path.substr(0, path.rfind('/') + 1) + name;
    // References to a component read "path:Type". The colon keeps a rename of Beehive_1 from also
    // changing a name that merely begins with it, such as Beehive_10.
    ReplaceInStrings(scene, path + ":", renamed + ":");
    // The quote here is a character within a string value; the quotes around a JSON string are
    // gone once it is parsed, which is why bare paths need the pass below.
    ReplaceInStrings(scene, path + "\"", renamed + "\"");
    // References that name the object without a component.
    std::function<void(json&)> exact = [&](json& v) {
        if (v.is_string() && v.get<std::string>() == path)
            v = renamed;
        else if (v.is_structured())
            for (auto& x : v) exact(x);
    };
    exact(scene);
}

// One row of the table below: how to break the data and what the check must then say. The rows
// fill the fields in this order, so a new field belongs at the end, with a default.
struct BrokenCopy {
    // Also becomes the test's name once its other characters are turned into underscores, so two
    // rows must not differ in punctuation alone.
    const char* what;
    // Breaks the island scene or, through the data folder, an asset.
    std::function<void(json& scene, const std::string& dataDir)> breakIt;
    const char* fault;  // a part of the line the check must print
    // Set for faults that only show when the FlowerBox component is registered; without it the
    // case is skipped, not failed.
    bool needsFlowerBoxes = false;
    // A fault may follow from another (every zone after one that never opens never opens
    // either), but the check says nothing about what is sound.
    size_t maxFaults = 3;
};

// GoogleTest finds this by its name and the argument's type, so it must stay in the namespace of
// BrokenCopy. Without it a failing case would be printed as raw bytes.
void PrintTo(const BrokenCopy& broken, std::ostream* os) {
    *os << broken.what;
}

class IslandRulesTest : public ::testing::TestWithParam<BrokenCopy> {};

std::vector<std::string> CheckBrokenCopy(const BrokenCopy& broken, const TempDir& dir) {
    const std::string data = dir.Path("data");
    // The whole data folder is copied for each case, so a case may change or delete files without
    // harming the committed data or the next case.
    fs::copy(HIVE_DATA_DIR, data, fs::copy_options::recursive);
    // With a single island in the build list, a fault in a shared asset is not met again through
    // the other scenes, which keeps the number of faults within maxFaults.
    WriteJson(data + "/scenes/build.json", json{{"scenes", {"island1"}}});
    json scene = ReadJson(data + "/scenes/island1.json");
    // The scene is changed in memory and the assets on disk. The scene is written after this call,
    // so a case must edit `scene`; what it wrote to island1.json itself would be lost.
    broken.breakIt(scene, data);
    WriteJson(data + "/scenes/island1.json", scene);
    return DataCheck::Run(data);
}

TEST_P(IslandRulesTest, NamesTheFault) {
    const BrokenCopy& broken = GetParam();
    if (broken.needsFlowerBoxes && !ComponentRegistry::Find("FlowerBox"))
        GTEST_SKIP() << "no flower zones yet";
    TempDir dir;
    const std::vector<std::string> faults = CheckBrokenCopy(broken, dir);
    bool named = false;
    // One matching line is enough, wherever it stands in the list; the limit on the count below
    // catches a break that sets off unrelated faults.
    for (const std::string& f : faults) named = named || f.find(broken.fault) != std::string::npos;
    std::string all;
    for (const std::string& f : faults) all += "\n  " + f;
    EXPECT_TRUE(named) << broken.what << ": expected a line with \"" << broken.fault << "\", got:" << all;
    EXPECT_LE(faults.size(), broken.maxFaults) << broken.what << ":" << all;
}

const std::string kHive = "/Hives/Glade_1/Beehive_4";

INSTANTIATE_TEST_SUITE_P(
    Islands, IslandRulesTest,
    ::testing::Values(
        BrokenCopy{"a space in a node name", [](json& s, auto&) { Rename(s, kHive, "Beehive 4"); }, "has a space"},
        BrokenCopy{"a dash in a node name", [](json& s, auto&) { Rename(s, kHive, "Bee-4"); }, "has a \"-\""},
        BrokenCopy{"a node named with digits", [](json& s, auto&) { Rename(s, kHive, "42"); }, "digits only"},
        BrokenCopy{"a node named like a save key", [](json& s, auto&) { Rename(s, kHive, "Honey"); },
                   "is a key of the save"},
        BrokenCopy{"two nodes of one name", [](json& s, auto&) { Rename(s, kHive, "Beehive_1"); },
                   "node \"Beehive_1\" (/Hives/Glade_1/Beehive_1): another node has the same name, at "
                   "/Hives/Meadow/Beehive_1"},
        BrokenCopy{"no FlowerZone_14",
                   [](json& s, auto&) { Rename(s, "/FlowerZones/FlowerZone_14", "FlowerZone_20"); },
                   "no \"FlowerZone_14\""},
        BrokenCopy{"a beehive in no zone",
                   [](json& s, auto&) {
                       json* meadow = At(s, "/Hives/Meadow");
                       json hive = (*meadow)["children"][0];
                       (*meadow)["children"].erase(0);
                       s["objects"].push_back(hive);
                       ReplaceInStrings(s, "/Hives/Meadow/Beehive_1", "/Beehive_1");
                   },
                   "\"Beehive_1\" is in no Zone"},
        BrokenCopy{"a node left out of the graph",
                   [](json& s, auto&) {
                       json& list = Component(*At(s, "/Systems/Graph"), "IslandGraph")["_vertexes"];
                       for (size_t i = 0; i < list.size(); ++i)
                           if (list[i] == "/Hives/Meadow/Beehive_3:Vertex") list.erase(i);
                   },
                   "\"Beehive_3\" is not in the IslandGraph's _vertexes"},
        BrokenCopy{"two nodes on top of each other",
                   [](json& s, auto&) {
                       json pos = (*At(s, "/Hives/Meadow/Beehive_1"))["position"];
                       pos[0] = pos[0].get<double>() + 0.5;
                       (*At(s, "/Hives/Meadow/Beehive_2"))["position"] = pos;
                   },
                   "less than 1 unit apart"},
        BrokenCopy{"no popup host",
                   [](json& s, auto&) {
                       json& systems = (*At(s, "/Systems"))["children"];
                       for (size_t i = 0; i < systems.size(); ++i)
                           if (systems[i]["name"] == "Popups") systems.erase(i);
                   },
                   "the island has 0 UIPopups, not one"},
        BrokenCopy{"a split threshold below a right angle",
                   [](json& s, auto&) {
                       Component(*At(s, "/Systems/Graph"), "IslandGraph")["_maxAngleBetweenVertexes"] = 60;
                   },
                   "_maxAngleBetweenVertexes is 60"},
        BrokenCopy{"bees with two levels of capacity",
                   [](json&, const std::string& data) {
                       json bee = ReadJson(data + "/assets/bees/BeeData.json");
                       bee["_capacityProgression"].erase(2);
                       WriteJson(data + "/assets/bees/BeeData.json", bee);
                   },
                   "BeeData.json: _capacityProgression has 2 entries"},
        BrokenCopy{"hives with two models",
                   [](json&, const std::string& data) {
                       const std::string file = data + "/assets/beehives/BeehiveDataYellow.json";
                       json hive = ReadJson(file);
                       hive["_modelsProgression"].erase(2);
                       WriteJson(file, hive);
                   },
                   "BeehiveDataYellow.json: _modelsProgression has 2 entries"},
        BrokenCopy{"hives with one upgrade price",
                   [](json&, const std::string& data) {
                       const std::string file = data + "/assets/beehives/BeehiveDataYellow.json";
                       json hive = ReadJson(file);
                       hive["_costProgression"] = {10};
                       WriteJson(file, hive);
                   },
                   "_costProgression has 1 entries"},
        // Designer numbers out of their ranges: the file, the object and the field are named.
        BrokenCopy{"a hive upgrade that pays two billion honey",
                   [](json&, const std::string& data) {
                       const std::string file = data + "/assets/beehives/BeehiveDataYellow.json";
                       json hive = ReadJson(file);
                       hive["_costProgression"][0] = INT32_MIN;
                       WriteJson(file, hive);
                   },
                   "BeehiveDataYellow.json: BeehiveData _costProgression[0]: -2147483648 is outside 0 to 1000000"},
        BrokenCopy{"bees that carry nothing",
                   [](json&, const std::string& data) {
                       json bee = ReadJson(data + "/assets/bees/BeeData.json");
                       bee["_capacityProgression"][1] = 0;
                       WriteJson(data + "/assets/bees/BeeData.json", bee);
                   },
                   "BeeData.json: BeeData _capacityProgression[1]: 0 is outside 1 to 1000"},
        BrokenCopy{"bees that take thirty years a leg",
                   [](json&, const std::string& data) {
                       json bee = ReadJson(data + "/assets/bees/BeeData.json");
                       bee["_speedProgression"][0] = 1e9;
                       WriteJson(data + "/assets/bees/BeeData.json", bee);
                   },
                   "BeeData _speedProgression[0]: 1000000000 is outside"},
        BrokenCopy{"a honey piece worth less than nothing",
                   [](json&, const std::string& data) {
                       const std::string file = data + "/prefabs/bees/HoneyPiece.json";
                       json piece = ReadJson(file);
                       std::function<void(json&)> set = [&](json& o) {
                           if (o.contains("components"))
                               for (json& c : o["components"])
                                   if (c["type"] == "ResourceItem") c["_value"] = -5;
                           if (o.contains("children"))
                               for (json& child : o["children"]) set(child);
                       };
                       set(piece);
                       WriteJson(file, piece);
                   },
                   "HoneyPiece.json: /HoneyPiece ResourceItem _value: -5 is outside 1 to 10000"},
        BrokenCopy{"connections priced at nothing",
                   [](json& s, auto&) { Component(*At(s, "/Hives/Meadow"), "Zone")["_zoneCostRatio"] = 0; },
                   "island1.json: /Hives/Meadow Zone _zoneCostRatio: 0 is outside"},
        BrokenCopy{"a zone of pieces near the integer limit",
                   [](json& s, auto&) {
                       Component(*At(s, "/FlowerZones/FlowerZone_14"), "FlowerBox")["_flowerPiecesNumber"] =
                           2147483000;
                   },
                   "/FlowerZones/FlowerZone_14 FlowerBox _flowerPiecesNumber: 2147483000 is outside 1 to 1000000",
                   true},
        BrokenCopy{"a pool of a billion bees",
                   [](json& s, auto&) {
                       std::function<void(json&)> set = [&](json& o) {
                           if (o.contains("components"))
                               for (json& c : o["components"])
                                   if (c["type"] == "PoolStorage") c["_beeStartCount"] = 1000000000;
                           if (o.contains("children"))
                               for (json& child : o["children"]) set(child);
                       };
                       for (json& o : s["objects"]) set(o);
                   },
                   "PoolStorage _beeStartCount: 1000000000 is outside 0 to 10000"},
        BrokenCopy{"a picture that is not there",
                   [](json& s, auto&) {
                       Component(*At(s, "/Hud/Reload"), "UiImage")["_sprite"] = "no_such_picture";
                   },
                   "/Hud/Reload: picture \"no_such_picture\" is missing"},
        // Flower zones.
        BrokenCopy{"a flower zone without its FlowerBox",
                   [](json& s, auto&) {
                       json& comps = (*At(s, "/FlowerZones/FlowerZone_3"))["components"];
                       for (size_t i = 0; i < comps.size(); ++i)
                           if (comps[i]["type"] == "FlowerBox") comps.erase(i);
                   },
                   "\"FlowerZone_3\" has no FlowerBox", true},
        BrokenCopy{"a zone to unlock with a node that is no hive",
                   [](json& s, auto&) {
                       json& comps = (*At(s, kHive))["components"];
                       for (size_t i = 0; i < comps.size(); ++i)
                           if (comps[i]["type"] == "Beehive") comps.erase(i);
                   },
                   "node \"Beehive_4\" of the zone it unlocks carries no Beehive", true},
        BrokenCopy{"a flower area level with its storage",
                   [](json& s, auto&) {
                       (*At(s, "/FlowerZones/FlowerZone_2/Storage/Area"))["position"] = {0, -2, 0};
                       for (json& c : (*At(s, "/FlowerZones/FlowerZone_2/Storage"))["children"])
                           c["position"] = {0, -2, 0};
                   },
                   "\"FlowerZone_2\": no area collider under its storage", true},
        BrokenCopy{"zones that wait on each other",
                   [](json& s, auto&) {
                       Component(*At(s, "/FlowerZones/FlowerZone_2"), "FlowerBox")["_neighbours"] = {
                           "/FlowerZones/FlowerZone_4:Vertex"};
                   },
                   "\"FlowerZone_2\" never becomes buyable", true, 12},
        BrokenCopy{"a FlowerZone_14 that opens early",
                   [](json& s, auto&) {
                       Component(*At(s, "/FlowerZones/FlowerZone_14"), "FlowerBox")["_neighbours"] = {
                           "/FlowerZones/FlowerZone_12:Vertex"};
                   },
                   "can become buyable before flower zone \"FlowerZone_13\"", true, 13},
        BrokenCopy{"no zone bought at the start",
                   [](json& s, auto&) {
                       Component(*At(s, "/FlowerZones/FlowerZone_1"), "FlowerBox")["_isBought"] = false;
                   },
                   "no flower zone is bought in the scene", true},
        BrokenCopy{"a zone dearer than all the keys",
                   [](json& s, auto&) {
                       Component(*At(s, "/FlowerZones/FlowerZone_2"), "FlowerBox")["_zoneCost"] = 500;
                   },
                   "costs more keys than the", true},
        BrokenCopy{"no hive data for a colour that only zones use",
                   [](json& s, const std::string& data) {
                       fs::remove(data + "/assets/beehives/BeehiveDataPurple.json");
                       ReplaceInStrings(s, "BeehiveDataPurple", "BeehiveDataYellow");
                   },
                   "asset \"BeehiveDataPurple\" is missing; Purple zones load it", true}),
    [](const ::testing::TestParamInfo<BrokenCopy>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

}  // namespace
}  // namespace hive
