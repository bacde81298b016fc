// A JSON document through the loader as a scene, a template and a data asset; whatever builds
// is played for a few frames. Bad documents must give an error line, never a crash; a scene
// whose designer numbers keep to the data check's ranges must also play without one.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_support.h"
#include "level/designer_ranges.h"
#include "platform/game_object.h"
#include "platform/scene_loader.h"

using namespace hive;

namespace {

// The check's verdict on a built tree; only numbers it passes are played (a pool of a billion
// bees is the designer's fault, not the engine's).
bool InRange(GameObject& root) {
    std::vector<std::string> faults;
    CheckDesignerRanges(root, "fuzz", faults);
    return faults.empty();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto engine = fuzz::FreshEngine();
    nlohmann::json doc;
    std::string error;
    if (!SceneLoader::ParseJson(text, "fuzz", doc, error)) return 0;

    // As a data asset.
    SceneLoader::BuildDataAsset(doc, "fuzz", error);

    // As a scene.
    std::vector<GameObject*> roots;
    if (SceneLoader::BuildScene(doc, "fuzz", roots, error)) {
        bool playable = true;
        for (GameObject* root : roots) playable = playable && InRange(*root);
        for (GameObject* root : roots) delete root;
        if (playable && engine->LoadSceneFromJson(text, "fuzz", 0)) engine->RunFrames(fuzz::kFrames);
    }

    // As a template copied into an empty island.
    if (auto prefab = SceneLoader::BuildPrefab(doc, "fuzz", error)) {
        if (InRange(*prefab) && engine->LoadSceneFromJson(R"({"objects": []})", "fuzz", 0)) {
            Instantiate(*prefab);
            Instantiate(*prefab);
            engine->RunFrames(fuzz::kFrames);
        }
    }
    return 0;
}
