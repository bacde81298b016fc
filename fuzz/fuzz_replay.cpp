// Action-log entries through the replay at start: a log of connections, zone purchases, zone
// clearings and upgrades, mostly naming island 1's own nodes (in any order, twice, or with
// names that match nothing), with balances and a count that may or may not agree, then a few
// frames of island 1. Whatever the log says, the island must load and play.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"
#include "platform/store/memory_store.h"
#include "progress/store_keys.h"

using namespace hive;

namespace {

std::vector<std::string> g_nodes;  // the names of island 1's nodes, read once from its scene
fuzz::IslandRunner* g_island = nullptr;

void CollectNodes(const nlohmann::json& object) {
    if (!object.is_object()) return;
    if (auto components = object.find("components"); components != object.end() && components->is_array())
        for (const auto& c : *components)
            if (c.is_object() && c.value("type", "") == "Vertex" && object.contains("name"))
                g_nodes.push_back(object["name"].get<std::string>());
    if (auto children = object.find("children"); children != object.end() && children->is_array())
        for (const auto& child : *children) CollectNodes(child);
}

std::string Name(FuzzedDataProvider& in) {
    if (!g_nodes.empty() && in.ConsumeProbability<float>() < 0.9f)
        return g_nodes[in.ConsumeIntegralInRange<size_t>(0, g_nodes.size() - 1)];
    return in.ConsumeRandomLengthString(16);
}

std::string Entry(FuzzedDataProvider& in) {
    static const char* kVerbs[] = {"connection", "bought", "destroyed", "upgraded"};
    const std::string verb = in.ConsumeProbability<float>() < 0.95f ? in.PickValueInArray(kVerbs)
                                                                    : in.ConsumeRandomLengthString(12);
    std::string argument = Name(in);
    if (verb == "connection" || in.ConsumeProbability<float>() < 0.05f) argument += "-" + Name(in);
    const char* separator = in.ConsumeProbability<float>() < 0.97f ? " " : "";
    return verb + separator + argument;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_island = new fuzz::IslandRunner();  // lives as long as the process
    Engine& engine = g_island->engine();
    nlohmann::json scene;
    std::string error;
    if (SceneLoader::ReadJsonFile(engine.resources().dataDir() + "/scenes/" + engine.SceneNameAt(0) + ".json",
                                  scene, error) &&
        scene.contains("objects"))
        for (const auto& o : scene["objects"]) CollectNodes(o);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    auto store = std::make_unique<MemoryStore>();
    const int entries = in.ConsumeIntegralInRange(0, 64);
    for (int i = 0; i < entries; ++i) store->SetString(ActionLogKey(i), Entry(in));
    // Mostly the count that was written; sometimes a few more or fewer, now and then anything. A
    // count far past the entries has the replay look for entries up to its bound, a hundred times
    // the work of the rest of the input: one input in fifty tries that.
    int32_t count = entries;
    const float odd = in.ConsumeProbability<float>();
    if (odd < 0.02f) {
        count = in.ConsumeIntegral<int32_t>();
    } else if (odd < 0.2f) {
        count = entries + in.ConsumeIntegralInRange<int32_t>(-8, 8);
    }
    store->SetInt(kActionNumberKey, count);
    store->SetInt(kHoneyKey, in.ConsumeIntegralInRange<int32_t>(0, 100000));
    store->SetInt(kKeysKey, in.ConsumeIntegralInRange<int32_t>(0, 100));
    if (in.ConsumeBool()) store->SetInt(kSavedKey, 1);
    if (in.ConsumeProbability<float>() < 0.1f) store->SetInt(kNeedLoadKey, 1);
    for (const std::string& zone : {"FlowerZone_1", "FlowerZone_2", "FlowerZone_14"})
        if (in.ConsumeProbability<float>() < 0.3f)
            store->SetInt(zone, in.ConsumeIntegralInRange<int32_t>(-5, 600));
    store->Commit();
    g_island->Play(*store);
    return 0;
}
