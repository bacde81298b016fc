#pragma once
// The test harness: a fresh engine with an in-memory store (or the store a test
// hands in), a scene from a JSON string or file, frames stepped in virtual time,
// and lookups of objects and components by name.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine.h"

namespace hive {

class TestGame {
  public:
    explicit TestGame(EngineOptions options = {});
    ~TestGame();

    Engine& engine() { return *_engine; }
    Time& time() { return _engine->time(); }
    KeyValueStore& store() { return _engine->store(); }

    // Loads a scene document; fails the test (and returns false) on a load error.
    bool LoadJson(const std::string& json, const std::string& name = "test");
    bool LoadFile(const std::string& path, const std::string& name = "test");
    // Opens an island as a player on its level would (UserData::Level = index + 1), unless the
    // store holds a "Level", which then decides as it does for the program.
    bool LoadBuildIndex(int index);

    void Step(int frames = 1) { _engine->RunFrames(frames); }
    // Steps whole frames until at least seconds of unscaled time have passed.
    void StepSeconds(double seconds);

    GameObject* Find(const std::string& name) const;
    template <class T>
    T* Get(const std::string& objectName) const {
        GameObject* g = Find(objectName);
        return g ? g->GetComponent<T>() : nullptr;
    }

  private:
    std::unique_ptr<Engine> _engine;
};

}  // namespace hive
