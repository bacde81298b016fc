#include "app/headless_run.h"

#include <iostream>

#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/render/render_service.h"
#include "progress/user_data.h"

namespace hive {

namespace {
constexpr int kDefaultHeadlessFrames = 600;  // ten seconds of game time

// Draws the scene as the last frame left it into an offscreen target of the screen's size.
bool WriteScreenshot(Engine& engine, const std::string& path) {
    const Screen& screen = engine.Service<Screen>();
    std::string whyNot;
    auto context = OffscreenGlContext::Create(screen.width(), screen.height(), &whyNot);
    if (!context) {
        std::cerr << "hive-isles: no screenshot written: " << whyNot << "\n";
        return false;
    }
    auto& render = engine.Service<RenderService>();
    render.SetContext(context.get());
    const bool ok = render.RenderNow() && render.SaveScreenshot(path);  // a failed write names the file itself
    render.SetContext(nullptr);
    return ok;
}
}  // namespace

EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep) {
    EngineOptions options;
    options.store = OpenSqliteStore(cl.savePath.empty() ? DefaultSavePath() : cl.savePath);
    if (cl.seed) options.seed = *cl.seed;
    options.fixedStep = fixedStep;
    return options;
}

int RunHeadless(const CommandLine& cl) {
    Engine engine(GameEngineOptions(cl, true));
    if (cl.width > 0 && cl.height > 0) engine.Service<Screen>().SetSize(cl.width, cl.height);
    if (!engine.LoadSceneNow(0)) {
        std::cerr << "hive-isles: cannot open the first island\n";
        return 1;
    }
    const int frames = cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames;
    engine.RunFrames(frames);
    std::cout << "hive-isles: " << frames << " frames of \"" << engine.activeSceneName() << "\" (build index "
              << engine.activeSceneBuildIndex() << ") in " << engine.time().time() << " s of game time; level "
              << UserData::Level << ", honey " << UserData::Honey << ", keys " << UserData::Keys << "\n";
    if (!cl.screenshot.empty() && !WriteScreenshot(engine, cl.screenshot)) return 1;
    return 0;
}

}  // namespace hive
