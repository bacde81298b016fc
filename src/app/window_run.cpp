#include "app/window_run.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "app/device_bridge.h"
#include "app/headless_run.h"
#include "app/play_report.h"
#include "app/problem_report.h"
#include "app/run_setup.h"
#include "app/save_notice.h"
#include "app/session_recording.h"
#include "app/state_report.h"
#include "autoplay/autoplayer.h"
#include "platform/audio/audio_service.h"
#include "platform/device/frame_pacer.h"
#include "platform/device/real_clock.h"
#include "platform/device/sdl_event_pump.h"
#include "platform/device/sdl_window.h"
#include "platform/math.h"
#include "platform/render/image.h"
#include "platform/render/render_service.h"
#include "platform/resources.h"
#include "progress/player_settings.h"

namespace hive {

int RunWindow(const CommandLine& cl, SdlWindow& window) {
    std::string refused;
    EngineOptions engineOptions = GameEngineOptions(cl, false, &refused);
    if (!engineOptions.store) {
        Log::Error(refused + "; close it first, or play on another save with --save FILE");
        return 1;
    }
    Engine engine(std::move(engineOptions));
    OpenPlayerFiles(engine, cl);
    Image icon;
    if (LoadImageFile(engine.resources().dataDir() + "/icon.png", icon)) window.SetIcon(icon);
    DeviceBridge bridge(engine);
    bridge.Resized(window.DrawableSize());  // the screen is the drawable, in pixels
    auto& render = engine.Service<RenderService>();
    render.SetContext(&window);
    engine.Service<AudioService>().OpenOutput();
    const StateReport report(engine);
    std::unique_ptr<RecordingWriter> recorder = StartSessionRecording(engine, cl, FolderOf(SaveFileOf(cl)));
    const Subscription reportButton = AnswerReportButton(cl, engine.resources().dataDir());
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
    SaveNotice notice(engine);

    SdlEventPump pump(window);
    RealClock clock;
    // Without vsync (a virtual display, some drivers) the swap returns at once and the loop would
    // spin: the pacer keeps it to the display's rate, and to a few frames a second once the
    // picture has stood still for a second. A picture that did not change is not drawn again.
    FramePacer pacer(window.RefreshRate());
    render.SetSkipUnchangedFrames(true);
    // Over a still, darkened map (a hint screen, a popup) mostly a small part of the picture
    // moves: where the window can show part of a frame, only that part is drawn and shown.
    render.SetPartialFrames(window.canPresentRect());
    const int idleAfterFrames = TruncToInt(pacer.refreshRate());
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool shot = false;
    for (int frame = 0; cl.frames < 0 || frame < cl.frames; ++frame) {
        const int events = pump.Pump(bridge);
        if (bridge.quitRequested()) break;
        if (player) {
            if (player->done() && cl.frames < 0) break;
            player->BeforeFrame();
        }
        const bool lastFrame = cl.frames >= 0 && frame + 1 == cl.frames;
        // Anything from the window (a touch, an uncovering, a resize) draws the next frame.
        if (events > 0 || (lastFrame && !cl.screenshot.empty())) render.RequestRedraw();
        engine.Step(static_cast<float>(clock.Tick()));
        watch.AfterFrame();
        notice.AfterFrame();
        if (!cl.screenshot.empty() && lastFrame) shot = render.SaveScreenshot(cl.screenshot);
        bool swapped = false;
        if (render.drewPartOfLastFrame()) {
            // Shown without a swap; should the window refuse after all, the next frame is whole.
            if (!window.PresentRect(render.lastFrameRect())) render.RequestRedraw();
        } else if (render.drewLastFrame()) {
            const double swapStart = seconds();
            window.Present();
            pacer.SwapTook(seconds() - swapStart);
            swapped = true;
        }
        // Paused in the background: no need to spin through frames nobody sees.
        if (!bridge.focused()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The autoplayer touches the screen by itself: a watched game is never idle.
        const bool idle = events == 0 && !player && render.unchangedFrames() >= idleAfterFrames;
        const double wait = pacer.WaitBeforeNextFrame(seconds(), idle, swapped);
        if (wait <= 0) continue;
        if (idle) {
            pump.WaitForEvent(wait);  // a touch ends the wait at once
        } else {
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
        }
    }
    if (!cl.screenshot.empty() && !shot) shot = render.RenderNow() && render.SaveScreenshot(cl.screenshot);
    render.SetContext(nullptr);
    const bool saved = SaveAtExit(engine, cl);
    EndRecording(engine, recorder);
    const bool reported = cl.stateJson.empty() || WriteStateReport(report, cl.stateJson);
    if (!saved) return kExitNotSaved;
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
        // Nothing to watch: the autoplayer plays instead, so the run shows the game working.
        Log::Warn(whyNot + "; the autoplayer plays headless" +
                  (cl.savePath.empty() ? ", on a save in memory (yours is left as it is)" : ""));
        CommandLine headless = cl;
        headless.headless = true;  // and so, without --save, on a save of its own
        headless.autoplay = true;
        return RunHeadless(headless);
    }
    return RunWindow(cl, *window);
}

}  // namespace hive
