#include "app/window_run.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "app/device_bridge.h"
#include "app/headless_run.h"
#include "app/play_report.h"
#include "autoplay/autoplayer.h"
#include "app/state_report.h"
#include "platform/audio/audio_service.h"
#include "platform/device/real_clock.h"
#include "platform/device/sdl_event_pump.h"
#include "platform/device/sdl_window.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"
#include "platform/resources.h"

namespace hive {

int RunWindow(const CommandLine& cl, SdlWindow& window) {
    Engine engine(GameEngineOptions(cl, false));
    OpenPlayerFiles(engine, cl);
    Image icon;
    if (LoadImageFile(engine.resources().dataDir() + "/icon.png", icon)) window.SetIcon(icon);
    DeviceBridge bridge(engine);
    bridge.Resized(window.DrawableSize());  // the screen is the drawable, in pixels
    auto& render = engine.Service<RenderService>();
    render.SetContext(&window);
    engine.Service<AudioService>().OpenOutput();
    const StateReport report(engine);
    if (!engine.LoadSceneNow(0)) {
        Log::Error("cannot open the first island");
        render.SetContext(nullptr);
        return 1;
    }

    // Watching the autoplayer: it plays on the real clock, with the same touches as headless.
    std::unique_ptr<Autoplayer> player;
    if (cl.autoplay) {
        Autoplayer::Options options;
        options.levels = cl.levels > 0 ? cl.levels : 0;
        player = std::make_unique<Autoplayer>(engine, options);
        player->onLevel = [](const LevelReport& r) { std::cout << LevelLine(r) << std::endl; };
    }
    PlayWatch watch(engine, cl.watchSeconds, std::cout);

    SdlEventPump pump(window);
    RealClock clock;
    bool shot = false;
    for (int frame = 0; cl.frames < 0 || frame < cl.frames; ++frame) {
        pump.Pump(bridge);
        if (bridge.quitRequested()) break;
        if (player) {
            if (player->done() && cl.frames < 0) break;
            player->BeforeFrame();
        }
        engine.Step(static_cast<float>(clock.Tick()));
        watch.AfterFrame();
        if (!cl.screenshot.empty() && frame + 1 == cl.frames) shot = render.SaveScreenshot(cl.screenshot);
        window.Present();
        // Paused in the background: no need to spin through frames nobody sees.
        if (!bridge.focused()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!cl.screenshot.empty() && !shot) shot = render.RenderNow() && render.SaveScreenshot(cl.screenshot);
    engine.store().Commit();
    render.SetContext(nullptr);
    const bool reported = cl.stateJson.empty() || WriteStateReport(report, cl.stateJson);
    return (cl.screenshot.empty() || shot) && reported ? 0 : 1;
}

int RunGame(const CommandLine& cl) {
    if (cl.headless) return RunHeadless(cl);
    WindowOptions options;
    if (cl.width > 0 && cl.height > 0) {
        options.width = cl.width;
        options.height = cl.height;
    }
    std::string whyNot;
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(options, &whyNot);
    if (!window) {
        Log::Warn(whyNot + "; running headless");
        return RunHeadless(cl);
    }
    return RunWindow(cl, *window);
}

}  // namespace hive
