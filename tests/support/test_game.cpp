#include "support/test_game.h"

#include "progress/user_data.h"

namespace hive {

TestGame::TestGame(EngineOptions options) {
    UserData::ResetForTests();
    _engine = std::make_unique<Engine>(std::move(options));
}

TestGame::~TestGame() {
    _engine.reset();
}

bool TestGame::LoadJson(const std::string& json, const std::string& name) {
    const bool ok = _engine->LoadSceneFromJson(json, name);
    EXPECT_TRUE(ok) << _engine->lastLoadError();
    return ok;
}

bool TestGame::LoadFile(const std::string& path, const std::string& name) {
    const bool ok = _engine->LoadSceneFromFile(path, name);
    EXPECT_TRUE(ok) << _engine->lastLoadError();
    return ok;
}

bool TestGame::LoadBuildIndex(int index) {
    // The island switcher sends a player to the island of their level; without a stored level,
    // the test is on the level of the island it opens.
    if (!store().HasKey("Level") && index >= 0 && index < 3) UserData::Level = index + 1;
    const bool ok = _engine->LoadSceneNow(index);
    EXPECT_TRUE(ok) << _engine->lastLoadError();
    return ok;
}

void TestGame::StepSeconds(double seconds) {
    const double end = _engine->time().unscaledTime() + seconds - 1e-9;
    while (_engine->time().unscaledTime() < end) _engine->Step();
}

GameObject* TestGame::Find(const std::string& name) const {
    Scene* s = _engine->activeScene();
    return s ? s->Find(name) : nullptr;
}

}  // namespace hive
