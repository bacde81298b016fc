#pragma once
// What every fuzz target shares: a quiet log, and a fresh engine per input the way the game
// makes one (the data folder, an in-memory store unless the input brings its own, a fixed step).
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "level/halvex_manager.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/store/memory_store.h"
#include "progress/user_data.h"

namespace hive::fuzz {

// The game's messages for bad input are what a fuzzer produces all day: printing them would
// drown libFuzzer's own report and cost most of the time.
inline void Quiet() {
    Log::SetLevel(static_cast<LogLevel>(static_cast<int>(LogLevel::Error) + 1));
}

inline std::unique_ptr<Engine> FreshEngine(std::unique_ptr<KeyValueStore> store = nullptr) {
    UserData::ResetForTests();
    EngineOptions options;
    options.store = std::move(store);
    return std::make_unique<Engine>(std::move(options));
}

// A few frames of play: enough for every Start, the first updates, tweens and routines, and a
// store commit.
inline constexpr int kFrames = 4;

// The engine's store, with contents that each input replaces.
class SwappedStore : public KeyValueStore {
  public:
    MemoryStore* current = nullptr;
    bool HasKey(const std::string& key) const override { return current->HasKey(key); }
    int32_t GetInt(const std::string& key) const override { return current->GetInt(key); }
    float GetFloat(const std::string& key) const override { return current->GetFloat(key); }
    std::string GetString(const std::string& key) const override { return current->GetString(key); }
    void SetInt(const std::string& key, int32_t value) override { current->SetInt(key, value); }
    void SetFloat(const std::string& key, float value) override { current->SetFloat(key, value); }
    void SetString(const std::string& key, const std::string& value) override {
        current->SetString(key, value);
    }
    void DeleteKey(const std::string& key) override { current->DeleteKey(key); }
    void DeleteAll() override { current->DeleteAll(); }
    void Commit() override { current->Commit(); }
    bool InMemoryOnly() const override { return true; }
};

// The island the scene-running targets play: the committed island without its decoration (rocks
// and trees nothing touches) and with pools that start small and grow as the game asks, as they
// do on any island. Every node, zone, hive, flower and system stays as it is.
inline void SmallIsland(nlohmann::json& node) {
    if (node.is_array()) {
        for (auto& item : node) SmallIsland(item);
        return;
    }
    if (!node.is_object()) return;
    if (node.value("name", "") == "Props" && node.contains("children"))
        node["children"] = nlohmann::json::array();
    if (node.value("type", "") == "PoolStorage")
        for (auto& [field, value] : node.items())
            if (value.is_number_integer() && field.size() > 10 &&
                field.compare(field.size() - 10, 10, "StartCount") == 0)
                value = 2;
    for (auto& [key, value] : node.items())
        if (value.is_structured()) SmallIsland(value);
}

// Plays island 1 on a given store. One engine serves every input: loading the island again
// starts it afresh, and the assets it loads stay cached, which makes an input several times
// cheaper than with an engine of its own. Each island is read and built once and copied for
// every input after (the objects are those the file makes; only the parsing is saved).
class IslandRunner {
  public:
    IslandRunner() {
        auto store = std::make_unique<SwappedStore>();
        store->current = &_empty;
        _store = store.get();
        _engine = FreshEngine(std::move(store));
        _engine->KeepScenesBuilt(true, SmallIsland);
    }
    Engine& engine() { return *_engine; }
    void Play(MemoryStore& store) {
        UserData::ResetForTests();
        // Each input draws the same numbers whatever ran before it, so that a crash found in a
        // long run comes back when its input is run alone.
        _engine->random().Seed(EngineOptions{}.seed);
        _store->current = &store;
        if (!_engine->LoadSceneNow(0)) __builtin_trap();  // the committed island always loads
        _engine->RunFrames(kFrames);
        // What the input made goes with it: an input that leaves its island standing looks to
        // libFuzzer like one that leaks, and each such input costs a scan of the whole heap.
        _engine->UnloadScene();
        _engine->Service<HalvexManager>().ForgetLines();
        _store->current = &_empty;
    }

  private:
    MemoryStore _empty;
    SwappedStore* _store = nullptr;
    std::unique_ptr<Engine> _engine;
};

}  // namespace hive::fuzz
