#include "app/headless_run.h"

#include <iostream>

#include "platform/engine.h"
#include "progress/user_data.h"

namespace hive {

namespace {
constexpr int kDefaultHeadlessFrames = 600;  // ten seconds of game time
}

int RunHeadless(const CommandLine& cl) {
    EngineOptions options;
    options.store = OpenSqliteStore(cl.savePath.empty() ? DefaultSavePath() : cl.savePath);
    if (cl.seed) options.seed = *cl.seed;
    options.fixedStep = true;
    Engine engine(std::move(options));
    if (!engine.LoadSceneNow(0)) {
        std::cerr << "hive-isles: cannot open the first island\n";
        return 1;
    }
    const int frames = cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames;
    engine.RunFrames(frames);
    std::cout << "hive-isles: " << frames << " frames of \"" << engine.activeSceneName() << "\" (build index "
              << engine.activeSceneBuildIndex() << ") in " << engine.time().time() << " s of game time; level "
              << UserData::Level << ", honey " << UserData::Honey << ", keys " << UserData::Keys << "\n";
    return 0;
}

int RunGame(const CommandLine& cl) {
    if (!cl.headless) {
        std::cerr << "hive-isles: the window is not built yet; running headless\n";
    }
    return RunHeadless(cl);
}

}  // namespace hive
