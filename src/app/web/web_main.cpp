// The game in a browser: the page's canvas, its events, Web Audio, the vibration call and
// the save on a folder kept in IndexedDB. The save folder is loaded before the engine is
// made, so the first island opens on the player's progress. The store keeps its journal in
// memory, so the folder holds the save file alone and a flush writes about its size. Commits
// that wrote something are flushed back at most once a second; a purchase (a balance that went
// down) flushes at once, and so does a page that is hidden or left, since a phone may close a
// background tab without telling it.
//
// A few calls are exported for the page's own test (make web-test) and figures: the state
// the player sees as JSON, and where an object of the scene is on the canvas.
#include <emscripten/emscripten.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/device_bridge.h"
#include "app/report_archive.h"
#include "app/save_notice.h"
#include "app/session_recording.h"
#include "app/state_report.h"
#include "bees/bee.h"
#include "bees/bee_movement.h"
#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "level/tutorial_handler.h"
#include "map/island_graph.h"
#include "platform/audio/audio_service.h"
#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/device/draw_resolution.h"
#include "platform/device/real_clock.h"
#include "platform/device/web/flushing_store.h"
#include "platform/device/web/persistent_folder.h"
#include "platform/device/web/web_canvas.h"
#include "platform/device/web/web_events.h"
#include "platform/device/web/web_haptics.h"
#include "platform/haptics/haptics_service.h"
#include "platform/input/input.h"
#include "platform/log.h"
#include "platform/render/render_service.h"
#include "platform/resources.h"
#include "platform/scene.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "progress/player_settings.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"
#include "ui/ui_connect_popup.h"
#include "ui/ui_popups.h"
#include "ui/ui_settings_panel.h"

namespace hive {
namespace {

constexpr const char* kSaveFolder = "/save";
constexpr double kFlushEverySeconds = 1.0;
constexpr const char* kRecordingPath = "/tmp/recent.hirec";
constexpr int kPurchaseFrames = 30;

// Every hive of the island, whatever the designer named it, in the order of the scene.
std::vector<Beehive*> SceneHives(Scene& scene) {
    std::vector<Beehive*> hives;
    for (GameObject* root : scene.roots())
        for (Beehive* hive : root->GetComponentsInChildren<Beehive>(true)) hives.push_back(hive);
    return hives;
}

// clang-format off
EM_JS(void, hive_page_message, (const char* text), {
    if (Module.hiveShowMessage) Module.hiveShowMessage(UTF8ToString(text));
});
EM_JS(void, hive_page_first_frame, (), {
    if (Module.hiveFirstFrame) Module.hiveFirstFrame();
});
// Hands the page a file to save, as a download: the player's problem report.
EM_JS(void, hive_page_download, (const char* name, const char* data, int size), {
    const blob = new Blob([HEAPU8.slice(data, data + size)], {type: "application/x-tar"});
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    link.download = UTF8ToString(name);
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
});
// clang-format on

struct WebGame {
    PersistentFolder folder{kSaveFolder};
    std::unique_ptr<WebCanvas> canvas;
    std::unique_ptr<Engine> engine;
    FlushingStore* store = nullptr;  // owned by the engine
    std::unique_ptr<DeviceBridge> bridge;
    std::unique_ptr<StateReport> report;        // where the player stands, as --state-json says it
    std::unique_ptr<RecordingWriter> recorder;  // the session, for a problem report
    Subscription reportAsked;
    // Shown over the island while progress does not reach the save (a full or refused storage).
    std::unique_ptr<SaveNotice> notice;
    std::unique_ptr<WebEvents> events;
    RealClock clock;
    DrawResolution resolution;
    double lastFrameMs = 0;
    int frames = 0;
    bool flushWanted = false;
    // The balances after the last frame: one that went down is a purchase.
    int32_t honey = 0, keys = 0;
    int purchaseFrames = 0;  // frames left that flush at once after a purchase
    Subscription settingsChanged;
    double stepMs = 0;  // the last engine step, for the figures
    // Honey the bees have brought since the page opened: the test tells a price paid from
    // honey that came in meanwhile.
    int64_t delivered = 0;
    Subscription deliveries;
};

WebGame* g_game = nullptr;

void Frame() {
    WebGame& g = *g_game;
    const double start = emscripten_get_now();
    if (g.lastFrameMs > 0) g.resolution.Frame(start - g.lastFrameMs);
    g.lastFrameMs = start;
    // The tick below resizes the drawing buffer when the ratio (or the page's zoom) changed,
    // never under a finger, nor while a lift the engine has not played yet waits: its press and
    // lift were measured in pixels of this size, and a tap read against another size misses.
    if (!g.events->pointersDown() && !g.engine->Service<Input>().touchesInPlay())
        g.canvas->SetPixelRatio(g.resolution.Ratio(WebCanvas::DevicePixelRatio()));
    g.events->Tick(static_cast<uint32_t>(g.clock.SecondsSinceStart() * 1000.0));
    g.engine->Step(static_cast<float>(g.clock.Tick()));
    g.notice->AfterFrame();
    g.stepMs = emscripten_get_now() - start;
    if (++g.frames == 1) hive_page_first_frame();
    if (g.store->TakeWritten()) g.flushWanted = true;
    // The engine has committed the frame: a purchase is in the file, and goes out now.
    // What a purchase sets off (the link drawn, the action logged) may be written a few frames
    // later: those frames flush at once too.
    if (UserData::Honey < g.honey || UserData::Keys < g.keys) g.purchaseFrames = kPurchaseFrames;
    g.honey = UserData::Honey;
    g.keys = UserData::Keys;
    if (g.purchaseFrames > 0) --g.purchaseFrames;
    if (g.flushWanted && g.purchaseFrames > 0) {
        g.folder.Flush();
        g.flushWanted = false;
    } else if (g.flushWanted && g.folder.FlushIfDue(g.clock.SecondsSinceStart(), kFlushEverySeconds)) {
        g.flushWanted = false;
    }
}

void Start(bool) {
    WebGame& g = *g_game;
    EngineOptions options;
    auto store = std::make_unique<FlushingStore>(
        OpenSqliteStore(std::string(kSaveFolder) + "/save.db", StoreJournal::Memory));
    g.store = store.get();
    options.store = std::move(store);
    options.fixedStep = false;
    g.engine = std::make_unique<Engine>(std::move(options));
    Engine& engine = *g.engine;
    // The player's choices live beside the save; a change goes out with the next flush.
    auto& settings = engine.Service<PlayerSettings>();
    settings.Open(kSaveFolder);
    settings.SetOffersResolution(true);
    g.resolution.SetFull(settings.fullResolution());
    g.settingsChanged = settings.changed.Subscribe([] {
        g_game->flushWanted = true;
        const bool full = g_game->engine->Service<PlayerSettings>().fullResolution();
        if (full != g_game->resolution.full()) g_game->resolution.SetFull(full);
    });
    g.bridge = std::make_unique<DeviceBridge>(engine);
    g.notice = std::make_unique<SaveNotice>(engine);
    g.bridge->Resized(g.canvas->DrawableSize());
    // The session is recorded in the page's memory (not its saved folder: it need not outlive
    // the page), for the settings panel's "Report a problem" to download.
    if (settings.recordingOn()) g.recorder = StartRecording(engine, CommandLine{}, kRecordingPath);
    g.reportAsked = UISettingsPanel::ReportAsked.Subscribe([] {
        const std::string archive =
            BuildProblemReport({kRecordingPath, std::string(kSaveFolder) + "/save.db",
                                std::string(kSaveFolder) + "/" + PlayerSettings::kFileName},
                               g_game->engine->resources().dataDir());
        hive_page_download("hive-isles-report.tar", archive.data(), static_cast<int>(archive.size()));
        UISettingsPanel::reportDone = "Report downloaded";
    });
    engine.Service<RenderService>().SetContext(g.canvas.get());
    engine.Service<AudioService>().OpenOutput();
    engine.Service<HapticsService>().SetDevice(std::make_unique<WebHaptics>());
    g.report = std::make_unique<StateReport>(engine);
    if (!engine.LoadSceneNow(0)) {
        hive_page_message("The first island cannot be opened. Reload the page to try again.");
        return;
    }
    g.deliveries = Bee::ResourceDelivered.Subscribe([](ResourceItem* first, int32_t count, Vec3) {
        if (first) g_game->delivered += static_cast<int64_t>(first->GetValue()) * count;
    });
    g.events = std::make_unique<WebEvents>(*g.canvas, *g.bridge);
    // The bridge has paused the game and committed the store by the time this runs.
    g.events->SetOnHidden([] { g_game->folder.Flush(); });
    g.honey = UserData::Honey;
    g.keys = UserData::Keys;
    g.clock.Tick();
    emscripten_set_main_loop(Frame, 0, 0);
}

}  // namespace
}  // namespace hive

using namespace hive;

extern "C" {

// {"frame", "honey", "delivered", "keys", "level", "links", "zoom", "popup", "cost", "bees", "flushes",
// "priceFactor",
//  "saves", "pixelRatio", "fullResolution", "width", "height"}
EMSCRIPTEN_KEEPALIVE const char* hive_state() {
    static std::string text;
    nlohmann::json state;
    if (g_game && g_game->engine) {
        Engine& engine = *g_game->engine;
        state["frame"] = g_game->frames;
        state["notSaving"] = g_game->notice ? g_game->notice->text() : std::string();
        state["stepMs"] = g_game->stepMs;
        const RenderStats& stats = engine.Service<RenderService>().stats();
        state["draws"] = stats.drawCalls;
        state["instances"] = stats.meshInstances;
        state["meshVertices"] = stats.meshVertices;
        state["ribbonSegments"] = stats.ribbonSegments;
        state["honey"] = UserData::Honey;
        state["delivered"] = g_game->delivered;
        state["keys"] = UserData::Keys;
        state["level"] = UserData::Level;
        int links = 0, bees = 0;
        if (Scene* scene = engine.activeScene()) {
            if (GameObject* graph = scene->Find("Graph"))
                if (auto* g = graph->GetComponent<IslandGraph>())
                    links = static_cast<int>(g->LinkedVertexes().size());
            for (Beehive* hive : SceneHives(*scene)) bees += static_cast<int>(hive->bees().size());
        }
        state["links"] = links;
        state["bees"] = bees;
        Camera* camera = Camera::main();
        state["zoom"] = camera ? camera->orthographicSize() : 0.0f;
        GameObject* popup = UIPopups::Instance ? UIPopups::Instance->currentPopup() : nullptr;
        const bool open = popup && popup->activeInHierarchy();
        state["popup"] = open ? popup->name() : "";
        auto* connect = open ? popup->GetComponent<UIConnectPopup>() : nullptr;
        state["cost"] = connect ? connect->currentCost() : 0;
        state["flushes"] = g_game->folder.flushesDone();
        GameObject* tutorialObject =
            engine.activeScene() ? engine.activeScene()->FindPath("/Systems/Tutorial") : nullptr;
        if (auto* tutorial = tutorialObject ? tutorialObject->GetComponent<TutorialHandler>() : nullptr) {
            state["tutorial"] = {{"connection", tutorial->connectionTutorialShown()},
                                 {"upgrade", tutorial->upgradeTutorialShown()},
                                 {"farm", tutorial->farmTutorialShown()}};
        }
        state["priceFactor"] = engine.store().GetFloat(kConnectionKoeffKey);
        // Whether this build saves the map and the balances (the page's test asks).
        state["saves"] = ComponentRegistry::Find("SaveLoadSystem") != nullptr;
        state["pixelRatio"] = g_game->resolution.Ratio(WebCanvas::DevicePixelRatio());
        state["fullResolution"] = g_game->resolution.full();
        state["width"] = engine.Service<Screen>().width();
        state["height"] = engine.Service<Screen>().height();
    }
    text = state.dump();
    return text.c_str();
}

// The session's recording so far, in hex, and the state report of the moment it ends on (the
// format of --state-json): the browser test plays it back natively to the same state.
// {"recording", "state"}; empty strings while the page records nothing.
EMSCRIPTEN_KEEPALIVE const char* hive_session() {
    static std::string text;
    nlohmann::json session = {{"recording", ""}, {"state", ""}};
    if (g_game && g_game->recorder && g_game->report) {
        std::ifstream in(kRecordingPath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string hex;
        hex.reserve(bytes.size() * 2);
        static const char digits[] = "0123456789abcdef";
        for (unsigned char c : bytes) {
            hex += digits[c >> 4];
            hex += digits[c & 15];
        }
        session["recording"] = hex;
        session["state"] = g_game->report->Json();
    }
    text = session.dump();
    return text.c_str();
}

// Where the named object of the scene is, in the canvas's CSS pixels from its top left:
// {"x", "y"}, or null when there is no such object.
EMSCRIPTEN_KEEPALIVE const char* hive_screen_point(const char* name) {
    static std::string text;
    text = "null";
    if (!g_game || !g_game->engine || !name) return text.c_str();
    Scene* scene = g_game->engine->activeScene();
    Camera* camera = Camera::main();
    GameObject* object = scene ? scene->Find(name) : nullptr;
    if (!object || !camera) return text.c_str();
    Vec3 px = camera->WorldToScreenPoint(object->transform().position());
    glm::dvec2 css = g_game->canvas->cssSize();
    glm::ivec2 size = g_game->canvas->DrawableSize();
    text = nlohmann::json{{"x", px.x * css.x / size.x}, {"y", (size.y - px.y) * css.y / size.y}}.dump();
    return text.c_str();
}

// Where a widget of a screen-space canvas is (`path` from the scene's root, such as
// "/Hud/UpgradePopup/Panel/Accept"), in the canvas's CSS pixels from its top left, or null.
EMSCRIPTEN_KEEPALIVE const char* hive_ui_point(const char* path) {
    static std::string text;
    text = "null";
    if (!g_game || !g_game->engine || !path) return text.c_str();
    Scene* scene = g_game->engine->activeScene();
    GameObject* object = scene ? scene->FindPath(path) : nullptr;
    if (!object) return text.c_str();
    // On a screen-space canvas world x and y are the screen's pixels.
    Vec3 px = object->transform().position();
    glm::dvec2 css = g_game->canvas->cssSize();
    glm::ivec2 size = g_game->canvas->DrawableSize();
    text = nlohmann::json{{"x", px.x * css.x / size.x}, {"y", (size.y - px.y) * css.y / size.y}}.dump();
    return text.c_str();
}

// For the frame-rate figure: `count` more bees flying the first connected hive's path, as a
// busy island would have. Returns how many were added.
EMSCRIPTEN_KEEPALIVE int hive_debug_add_bees(int count) {
    if (!g_game || !g_game->engine || !PoolStorage::Instance) return 0;
    Scene* scene = g_game->engine->activeScene();
    if (!scene) return 0;
    for (Beehive* hive : SceneHives(*scene)) {
        if (hive->bees().empty() || !hive->bees().front()) continue;
        const Path& path = hive->bees().front()->GetComponent<BeeMovement>()->GetCurrentPath();
        int added = 0;
        for (; added < count; ++added) {
            auto* pooled = PoolStorage::Instance->GetBee();
            Bee* bee = pooled ? pooled->GetComponent<Bee>() : nullptr;
            if (!bee) break;
            bee->transform().SetPosition(hive->transform().position() + Vec3(0, 1, 0));
            bee->SetHomeBeehive(hive);
            bee->SetDefaultPath(path);
            bee->SetLevel(1);
            bee->StartFarmOnPath(path);
        }
        return added;
    }
    return 0;
}

}  // extern "C"

int main() {
    g_game = new WebGame();
    std::string whyNot;
    g_game->canvas = WebCanvas::Create("#canvas", whyNot);
    if (!g_game->canvas) {
        hive_page_message(
            ("Hive Isles needs WebGL2, and " + whyNot + ". Try a current Chrome, Firefox or Safari.")
                .c_str());
        return 0;
    }
    g_game->folder.Load(Start);
    return 0;
}
