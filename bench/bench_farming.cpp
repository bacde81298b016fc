// The farming loop in steady state: a generated island of 25 bought flower zones, each with four
// hives around it (two connected to the zone, two one hive further out), and 100 bees per hive,
// 10,000 in all, flying their trips: out along the path, a load of flower pieces (each a petal
// pick and a stored count), home, a delivery paid into honey. The zones hold far more pieces than
// the run can take, so none clears. There is no mesh on anything: what is measured is the game's
// logic (flight, tweens, picks, pools, deliveries), not drawing.
//
//   BM_FarmingFrame/10000: one engine frame per iteration, once the bees, brought in over 5 s so
//     that their trips end at an even pace, have flown for 10 s more. ns_per_frame: time of a frame.
//     allocs_per_frame: heap allocations per frame, counted at the C allocator (allocation_counter.h).
//     trips_per_frame: trips that ended per frame (each a pick-up or a delivery). /1000 is the same island
//     with 10 bees a hive, small enough to stay in the caches: the gap between the two is what memory costs.
//     /100000, 1,000 bees a hive, is far past the caches. ns_per_bee: a frame's time per bee; the
//     three should read alike, a crowd costing no more a bee than a few.
//   BM_FarmingFrameRecorded/10000: the same frame while the run is recorded (platform/replay), as a
//     window records its session; recorded_bytes_per_frame: what the recording grows by.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bees/bee.h"
#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "flowers/flower_box.h"
#include "map/island_graph.h"
#include "platform/engine.h"
#include "platform/replay/recording.h"
#include "platform/scene_loader.h"
#include "platform/tween/tween.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"

#include "allocation_counter.h"
#include "platform/resources.h"

namespace hive {
namespace {

using nlohmann::json;

constexpr int kZoneGrid = 5;  // 5 x 5 zones, 24 units apart
constexpr int kHivesPerZone = 4;
constexpr int kPiecesPerZone = 1000000000;

void AddPrefab(Engine& engine, const char* name, const char* doc) {
    std::string error;
    std::unique_ptr<GameObject> root = SceneLoader::BuildPrefab(json::parse(doc), name, error);
    if (!root) {
        Log::Error(error);
        return;
    }
    auto prefab = std::make_unique<Prefab>(std::move(root));
    prefab->SetName(name);
    engine.resources().Add(std::move(prefab));
}

void AddTemplates(Engine& engine) {
    std::string error;
    auto beeData = SceneLoader::BuildDataAsset(json::parse(R"({ "type": "BeeData",
        "_capacityProgression": [1, 2, 3], "_speedProgression": [1.5, 1.2, 1.0] })"),
                                               "BenchBeeData", error);
    beeData->SetName("BenchBeeData");
    engine.resources().Add(std::move(beeData));
    AddPrefab(engine, "BenchBee", R"({ "name": "BenchBee", "components": [
      { "type": "PooledObject" },
      { "type": "Bee", "_beeItemsHandle": "Handle", "_beeData": "BenchBeeData", "_beeMovement": ".:BeeMovement" },
      { "type": "BeeMovement", "_bee": ".:Bee", "_xWindingZone": 1, "_zWindingZone": 1, "_windingMaxDistance": 3,
        "_xVertexRandomZone": 0.7, "_zVertexRandomZone": 0.7 } ],
      "children": [ { "name": "Handle", "position": [0, 0.3, 0] } ] })");
    AddPrefab(engine, "BenchHoneyPiece", R"({ "name": "BenchHoneyPiece", "components": [
      { "type": "PooledObject" }, { "type": "ResourceItem", "_resourceType": "Honey", "_value": 5 } ] })");
    AddPrefab(engine, "BenchFlowerPiece", R"({ "name": "BenchFlowerPiece", "components": [
      { "type": "PooledObject" }, { "type": "ResourceItem", "_resourceType": "Flowers", "_value": 7 } ] })");
    AddPrefab(engine, "BenchFlower", R"({ "name": "BenchFlower", "components": [
      { "type": "PooledObject" }, { "type": "Flower", "_flowerPetals": ["P1", "P2", "P3", "P4", "P5"] } ],
      "children": [ { "name": "P1" }, { "name": "P2" }, { "name": "P3" }, { "name": "P4" }, { "name": "P5" } ] })");
}

std::string ZoneName(int z) {
    return Str("FlowerZone_", z + 1);
}
std::string HiveName(int z, int h) {
    return Str("Beehive_", z * kHivesPerZone + h);
}

std::string IslandJson(int bees) {
    json objects = json::array();
    json vertexes = json::array();
    const int zones = kZoneGrid * kZoneGrid;
    // Every piece a bee carries is out of its pool until its delivery: a few per bee.
    objects.push_back({{"name", "Pools"},
                       {"components",
                        {{{"type", "PoolStorage"},
                          {"_beeTemplate", "BenchBee"},
                          {"_beeStartCount", bees},
                          {"_beeSpawnParent", "/Bees"},
                          {"_honeyPieceTemplate", "BenchHoneyPiece"},
                          {"_honeyPiecesStartCount", 64},
                          {"_flowerPieceTemplate", "BenchFlowerPiece"},
                          {"_flowerPiecesStartCount", bees},
                          {"_flowersTemplate", "BenchFlower"},
                          {"_flowersStartCount", zones * 20}}}}});
    objects.push_back({{"name", "Bees"}});
    const float offsets[kHivesPerZone][2] = {{-6, 0}, {6, 0}, {-6, -7}, {6, -7}};
    for (int z = 0; z < zones; ++z) {
        const float cx = 24.0f * static_cast<float>(z % kZoneGrid);
        const float cz = 24.0f * static_cast<float>(z / kZoneGrid);
        json hives = json::array();
        for (int h = 0; h < kHivesPerZone; ++h) {
            hives.push_back({{"name", HiveName(z, h)},
                             {"position", {cx + offsets[h][0], 0, cz + offsets[h][1]}},
                             {"components",
                              {{{"type", "Vertex"}, {"_vertexType", "Beehive"}, {"_isSelectable", true}},
                               {{"type", "Beehive"}, {"_vertex", ".:Vertex"}}}}});
            vertexes.push_back(Str("/Hives_", z, "/", HiveName(z, h), ":Vertex"));
        }
        objects.push_back({{"name", Str("Hives_", z)},
                           {"components", {{{"type", "Zone"}, {"_zoneCostRatio", 1}}}},
                           {"children", hives}});
        objects.push_back({{"name", Str("Hidden_", z)}, {"components", {{{"type", "Zone"}}}}});
        objects.push_back(
            {{"name", ZoneName(z)},
             {"position", {cx, 0, cz + 6}},
             {"components",
              {{{"type", "Vertex"}, {"_vertexType", "FlowerZone"}},
               {{"type", "BoxCollider"}, {"_size", {4, 1, 4}}},
               {{"type", "FlowerBox"},
                {"_vertex", ".:Vertex"},
                {"_zoneColor", "Purple"},
                {"_flowerPiecesNumber", kPiecesPerZone},
                {"_flowerToSpawn", 20},
                {"_flowersStorage", "Storage:FlowersStorage"},
                {"_zoneToUnlock", Str("/Hidden_", z, ":Zone")},
                {"_isBought", true}}}},
             {"children",
              {{{"name", "Storage"},
                {"components", {{{"type", "FlowersStorage"}, {"_flowersArea", "Area:BoxCollider"}}}},
                {"children",
                 {{{"name", "Area"},
                   {"position", {0, -12, 0}},
                   {"components", {{{"type", "BoxCollider"}, {"_size", {4, 1, 4}}}}}}}}}}}});
        vertexes.push_back(Str("/", ZoneName(z), ":Vertex"));
    }
    objects.push_back(
        {{"name", "Graph"},
         {"components",
          {{{"type", "IslandGraph"}, {"_maxAngleBetweenVertexes", 150}, {"_vertexes", vertexes}}}}});
    return json{{"objects", objects}}.dump();
}

struct Farm {
    explicit Farm(int bees) {
        Log::SetLevel(LogLevel::Error);
        AddTemplates(engine);
        // Each bee has a trip sequence of up to two legs, a turn and a shake or two on the way.
        Tween::SetCapacity(4 * bees, 2 * bees);
        if (!engine.LoadSceneFromJson(IslandJson(bees), "farm")) {
            error = engine.lastLoadError();
            return;
        }
        Scene& scene = *engine.activeScene();
        engine.Step();  // the zones open their fields
        auto* graph = scene.Find("Graph")->GetComponent<IslandGraph>();
        const int zones = kZoneGrid * kZoneGrid;
        // Two hives next to each zone, and one further out behind each of them: paths of two
        // and three nodes.
        for (int z = 0; z < zones; ++z) {
            graph->LoadConnection(HiveName(z, 0), ZoneName(z));
            graph->LoadConnection(HiveName(z, 1), ZoneName(z));
            graph->LoadConnection(HiveName(z, 2), HiveName(z, 0));
            graph->LoadConnection(HiveName(z, 3), HiveName(z, 1));
        }
        // The rest of each hive's bees, as its connections would have brought them.
        const int perHive = bees / (zones * kHivesPerZone);
        for (int z = 0; z < zones; ++z) {
            for (int h = 0; h < kHivesPerZone; ++h) {
                auto* hive = scene.Find(HiveName(z, h))->GetComponent<Beehive>();
                for (int i = static_cast<int>(hive->bees().size()); i < perHive; ++i) pending.push_back(hive);
                population += static_cast<int>(hive->bees().size());
            }
        }
    }
    // Spawns the next share of the bees still to come, so that their trips start spread out.
    void SpawnSome(size_t count) {
        for (; count > 0 && !pending.empty(); --count) {
            Beehive* hive = pending.back();
            pending.pop_back();
            const Path& path = hive->bees().front()->GetComponent<BeeMovement>()->GetCurrentPath();
            Bee* bee = PoolStorage::Instance->GetBee()->GetComponent<Bee>();
            bee->transform().SetPosition(hive->transform().position() + Vec3(0, 1, 0));
            bee->SetHomeBeehive(hive);
            bee->SetDefaultPath(path);
            bee->SetLevel(1);
            bee->StartFarmOnPath(path);
            ++population;
        }
    }
    Engine engine;
    std::string error;
    int population = 0;
    std::vector<Beehive*> pending;
};

double Nanoseconds(std::chrono::steady_clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

void FarmingFrames(benchmark::State& state, bool recorded) {
    const int bees = static_cast<int>(state.range(0));
    if (!AllocationCounterSeesAll()) {
        state.SkipWithError("the allocation counter misses a way of allocating");
        return;
    }
    Farm farm(bees);
    if (!farm.error.empty()) {
        state.SkipWithError(farm.error.c_str());
        return;
    }
    // Recorded as a player's session is: every frame written to a file as it goes.
    RecordingWriter recorder;
    const std::string recording =
        (std::filesystem::temp_directory_path() / ("bench-farming-" + std::to_string(getpid()) + ".hirec"))
            .string();
    if (recorded) {
        std::string error;
        RecordingHeader header;
        header.programVersion = HIVE_VERSION;
        if (!recorder.Open(recording, header, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        farm.engine.SetRecorder(&recorder);
    }
    int trips = 0;
    int cleared = 0;
    Subscription destroyed = FlowerBox::ZoneDestroyed.Subscribe([&cleared](FlowerBox*) { ++cleared; });
    Subscription delivered =
        Bee::ResourceDelivered.Subscribe([&trips](ResourceItem*, int32_t, Vec3) { ++trips; });
    Subscription loaded = BeeMovement::BeeArrivedAtFlower.Subscribe([&trips] { ++trips; });
    // The bees come over the first 5 s, a round trip or so, so that trips end at an even pace;
    // then 10 s more of play let every pool and buffer reach its size.
    const size_t perFrame = farm.pending.size() / 300 + 1;
    for (int i = 0; i < 60 * 15; ++i) {
        farm.SpawnSome(perFrame);
        farm.engine.Step();
    }
    trips = 0;
    size_t allocations = 0;
    double ns = 0;
    for (auto _ : state) {
        // Counted around the frame alone: the benchmark library allocates for itself between runs.
        const size_t before = g_allocations;
        const auto t0 = std::chrono::steady_clock::now();
        farm.engine.Step();
        ns += Nanoseconds(std::chrono::steady_clock::now() - t0);
        allocations += g_allocations - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ns_per_frame"] = ns / frames;
    state.counters["ns_per_bee"] = ns / (frames * bees);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    state.counters["trips_per_frame"] = static_cast<double>(trips) / frames;
    state.counters["bees"] = farm.population;
    if (recorded) state.counters["recorded_bytes_per_frame"] = static_cast<double>(recorder.size()) / frames;
    farm.engine.SetRecorder(nullptr);
    recorder.Close();
    std::remove(recording.c_str());
    if (cleared != 0 || farm.population != bees) state.SkipWithError("the island is not the one described");
}

void BM_FarmingFrame(benchmark::State& state) {
    FarmingFrames(state, false);
}
BENCHMARK(BM_FarmingFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same frames recorded (--record, a window's session): within a few percent of the above,
// and no allocation either.
void BM_FarmingFrameRecorded(benchmark::State& state) {
    FarmingFrames(state, true);
}
BENCHMARK(BM_FarmingFrameRecorded)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace hive

BENCHMARK_MAIN();
