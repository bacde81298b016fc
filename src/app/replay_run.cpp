#include "app/replay_run.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app/device_bridge.h"
#include "app/headless_run.h"
#include "app/run_setup.h"
#include "app/session_recording.h"
#include "app/state_report.h"
#include "platform/camera/screen.h"
#include "platform/device/sdl_event_pump.h"
#include "platform/device/sdl_window.h"
#include "platform/input/input.h"
#include "platform/render/render_service.h"
#include "platform/store/memory_store.h"

namespace hive {

namespace {

// The window of a watched replay: only its close button counts; the recording plays the rest.
class CloseOnly : public DeviceListener {
  public:
    void TouchDown(int, glm::vec2) override {}
    void TouchMove(int, glm::vec2) override {}
    void TouchUp(int, glm::vec2) override {}
    void QuitRequested() override { quit = true; }
    bool quit = false;
};

// The recorded run's starting save, on a store like the one it played on: a file of the
// replay's own when the run saved to a file (the state report says "saved" alike), else memory.
std::unique_ptr<KeyValueStore> StoreOf(const RecordingHeader& header, const std::string& folder) {
    std::unique_ptr<KeyValueStore> store =
        header.storeOnDisk && !folder.empty() ? OpenSqliteStore(folder + "/save.db") : MakeMemoryStore();
    for (const StoreEntry& e : header.save) {
        switch (e.type) {
            case StoreEntry::Int:
                store->SetInt(e.key, e.intValue);
                break;
            case StoreEntry::Float:
                store->SetFloat(e.key, e.floatValue);
                break;
            case StoreEntry::String:
                store->SetString(e.key, e.stringValue);
                break;
        }
    }
    store->Commit();
    return store;
}

// A folder of the replay's own, gone with everything in it when the replay ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "hive-replay-XXXXXX").string();
        if (mkdtemp(pattern.data())) _path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }

  private:
    std::string _path;
};

}  // namespace

int RunReplay(const CommandLine& cl) {
    RecordingReader recording;
    std::string error;
    if (!recording.Open(cl.replayPath, error) ||
        !RecordingFits(recording.header(), cl.replayPath, cl.dataDir, cl.force, error)) {
        Log::Error(error);
        return 2;
    }
    const RecordingHeader& header = recording.header();

    std::unique_ptr<SdlWindow> window;
    if (!cl.headless) {
        WindowOptions options;
        options.width = header.width;
        options.height = header.height;
        options.resizable = false;
        std::string whyNot;
        window = SdlWindow::Create(options, &whyNot);
        if (!window) Log::Warn(whyNot + "; the replay plays headless");
    }

    // The recorded run's own save, seed and clock: the replay writes nothing of the player's.
    EngineOptions options;
    ScratchFolder scratch;
    options.store = StoreOf(header, scratch.path());
    options.dataDir = cl.dataDir;
    options.seed = header.seed;
    // A run on the fixed step replays on it; one on the real clock gets every frame as long as
    // it was, and every touch and frame its recorded moment.
    options.fixedStep = header.fixedStep;
    options.stepSeconds = header.firstFrameSeconds;
    Engine engine(std::move(options));
    engine.Service<Screen>().SetSize(header.width, header.height);
    DeviceBridge bridge(engine);
    auto& render = engine.Service<RenderService>();
    std::unique_ptr<SdlEventPump> pump;
    CloseOnly closer;
    if (window) {
        render.SetContext(window.get());
        pump = std::make_unique<SdlEventPump>(*window);
    }
    const StateReport report(engine);
    if (!engine.LoadSceneNow(0)) {
        Log::Error("cannot open the first island");
        render.SetContext(nullptr);
        return 1;
    }

    Input& input = engine.Service<Input>();
    // A touch's moment: the recorded one on the real clock; on the fixed step the frame's time,
    // as when it was recorded.
    auto Moment = [&](const Record& rec) {
        if (header.fixedStep) return input.ReportTime();
        input.SetReplayedTime(rec.at);
        return rec.at;
    };
    const auto start = std::chrono::steady_clock::now();
    double due = 0;  // seconds into the replay the next frame is shown at, in a window
    int64_t frames = 0;
    bool ended = false;
    uint64_t endHash = 0;
    Record r;
    while (cl.untilFrame < 0 || frames < cl.untilFrame) {
        if (!recording.Next(r)) break;
        switch (r.kind) {
            case RecordKind::Frame:
                if (!header.fixedStep) input.SetReplayedTime(r.at);
                engine.Step(r.seconds);
                ++frames;
                if (window) {
                    pump->Pump(closer);
                    if (render.drewLastFrame()) window->Present();
                    due += r.seconds;
                    const double now =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    if (due > now) std::this_thread::sleep_for(std::chrono::duration<double>(due - now));
                }
                break;
            case RecordKind::TouchDown:
                input.TouchDown(r.finger, r.position, Moment(r));
                break;
            case RecordKind::TouchMove:
                input.TouchMove(r.finger, r.position, Moment(r));
                break;
            case RecordKind::TouchUp:
                input.TouchUp(r.finger, r.position, Moment(r));
                break;
            case RecordKind::TouchCancel:
                Moment(r);
                input.TouchCancel(r.finger);
                break;
            case RecordKind::CancelAll:
                Moment(r);
                input.CancelAll();
                break;
            case RecordKind::FocusLost:
                bridge.FocusChanged(false);
                break;
            case RecordKind::FocusGained:
                bridge.FocusChanged(true);
                break;
            case RecordKind::Resized:
                bridge.Resized({r.width, r.height});
                break;
            case RecordKind::PauseToggled:
                bridge.PauseToggled();
                break;
            case RecordKind::Quit:
                break;  // the run ended after it; the end record says how
            case RecordKind::End:
                ended = r.frames == static_cast<uint64_t>(frames);
                endHash = r.storeHash;
                break;
        }
        if (closer.quit) break;
    }
    engine.store().Commit();
    render.SetContext(nullptr);

    bool ok = true;
    std::cout << "hive-isles: replayed " << frames << " frames of " << cl.replayPath;
    if (ended) {
        const bool same = HashStore(engine.store()) == endHash;
        std::cout << (same ? "; the store ended as recorded" : "; the store did NOT end as recorded");
        ok = same;
    } else if (cl.untilFrame < 0 || frames < cl.untilFrame) {
        std::cout << (recording.cutShort() ? "; the recording was cut short there"
                                           : "; the recorded run did not end on its own");
    }
    std::cout << "\n";
    if (!cl.stateJson.empty()) ok = WriteStateReport(report, cl.stateJson) && ok;
    if (!cl.screenshot.empty()) ok = WriteScreenshot(engine, cl.screenshot) && ok;
    return ok ? 0 : 1;
}

}  // namespace hive
