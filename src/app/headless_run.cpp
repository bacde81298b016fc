#include "app/headless_run.h"

#include <iostream>

#include "app/play_report.h"
#include "app/run_setup.h"
#include "app/session_recording.h"
#include "app/state_report.h"
#include "autoplay/autoplayer.h"
#include "platform/camera/screen.h"
#include "platform/device/offscreen_gl_context.h"
#include "platform/render/render_service.h"
#include "progress/user_data.h"

namespace hive {

namespace {
constexpr int kDefaultHeadlessFrames = 600;  // ten seconds of game time
}  // namespace

bool WriteScreenshot(Engine& engine, const std::string& path) {
    const Screen& screen = engine.Service<Screen>();
    std::string whyNot;
    auto context = OffscreenGlContext::Create(screen.width(), screen.height(), &whyNot);
    if (!context) {
        Log::Error("no screenshot written: " + whyNot);
        return false;
    }
    auto& render = engine.Service<RenderService>();
    render.SetContext(context.get());
    const bool ok =
        render.RenderNow() && render.SaveScreenshot(path);  // a failed write names the file itself
    render.SetContext(nullptr);
    return ok;
}

int RunHeadless(const CommandLine& cl) {
    std::string refused;
    EngineOptions options = GameEngineOptions(cl, true, &refused);
    if (!options.store) {
        Log::Error(refused + "; close it first, or play on another save with --save FILE");
        return 1;
    }
    Engine engine(std::move(options));
    OpenPlayerFiles(engine, cl);
    if (cl.width > 0 && cl.height > 0) engine.Service<Screen>().SetSize(cl.width, cl.height);
    const StateReport report(engine);
    std::unique_ptr<RecordingWriter> recorder;
    if (!cl.recordPath.empty()) recorder = StartRecording(engine, cl, cl.recordPath);
    if (!engine.LoadSceneNow(0)) {
        Log::Error("cannot open the first island");
        return 1;
    }
    PlayWatch watch(engine, cl.watchSeconds, std::cout);
    int frames = 0;
    bool stuck = false;
    if (cl.autoplay) {
        // The fixed step, as fast as the machine allows: the levels end the run, or --frames.
        Autoplayer::Options options;
        options.levels = cl.levels > 0 ? cl.levels : 1;
        Autoplayer player(engine, options);
        player.onLevel = [&](const LevelReport& r) {
            std::cout << LevelLine(r) << std::endl;
            stuck = stuck || r.stuck;
        };
        while (cl.frames >= 0 ? frames < cl.frames : !player.done()) {
            player.BeforeFrame();
            engine.Step();
            ++frames;
            watch.AfterFrame();
        }
    } else {
        frames = cl.frames >= 0 ? cl.frames : kDefaultHeadlessFrames;
        for (int i = 0; i < frames; ++i) {
            engine.Step();
            watch.AfterFrame();
        }
    }
    const bool saved = SaveAtExit(engine, cl);
    EndRecording(engine, recorder);
    std::cout << "hive-isles: " << frames << " frames of \"" << engine.activeSceneName() << "\" (build index "
              << engine.activeSceneBuildIndex() << ") in " << engine.time().time()
              << " s of game time; level " << UserData::Level << ", honey " << UserData::Honey << ", keys "
              << UserData::Keys << "\n";
    bool ok = true;
    if (!cl.stateJson.empty()) ok = WriteStateReport(report, cl.stateJson);
    if (!cl.screenshot.empty() && !WriteScreenshot(engine, cl.screenshot)) ok = false;
    if (!saved) return kExitNotSaved;
    return stuck || !ok ? 1 : 0;
}

}  // namespace hive
