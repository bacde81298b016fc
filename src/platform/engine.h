#pragma once
// Engine: the one engine of a run (tests make a fresh one per test). It owns the
// active scene, time, the store, random numbers, resources and the services that
// other parts of the engine add (tweens, routines, physics, input, UI, audio...),
// and runs the frame:
//   input -> Starts due -> Updates -> tweens -> routines -> LateUpdates ->
//   deferred destroys -> scene switch -> store commit -> render.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/asset.h"
#include "platform/event.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene.h"
#include "platform/store/key_value_store.h"
#include "platform/time.h"

namespace hive {

class Engine;
class Resources;        // platform/resources.h, for the callers of resources()
class RecordingWriter;  // platform/replay/recording.h
namespace detail {
struct CloneScratch;  // engine.cpp: the lists a copy of a template is made with
}

enum class FramePhase { Input, Tweens, Routines, Render };

// A service of the engine, made on first use through Engine::Service<T>() with a
// constructor taking Engine&. It is told about the phases of every frame.
class EngineService {
  public:
    virtual ~EngineService() = default;
    virtual void OnFrame(FramePhase) {}
    // The active scene has been destroyed (before the next one is created).
    virtual void OnSceneUnloaded() {}
};

struct EngineOptions {
    std::string dataDir = HIVE_DATA_DIR;
    std::unique_ptr<KeyValueStore> store;  // null: an in-memory store
    uint64_t seed = 0x5EEDu;
    bool fixedStep = true;
    float stepSeconds = 1.0f / 60.0f;
};

class Engine {
  public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();
    static Engine* TryCurrent() { return s_current; }

    Time& time() { return _time; }
    KeyValueStore& store() { return *_store; }
    Random& random() { return _random; }
    Resources& resources() { return *_resources; }

    template <class T>
    T& Service() {
        const size_t slot = ServiceSlot<T>();
        if (slot < _serviceSlots.size() && _serviceSlots[slot]) return *static_cast<T*>(_serviceSlots[slot]);
        auto owned = std::make_unique<T>(*this);
        T* raw = owned.get();
        _services.push_back(std::move(owned));
        if (_serviceSlots.size() <= slot) _serviceSlots.resize(slot + 1, nullptr);
        _serviceSlots[slot] = raw;
        return *raw;
    }
    template <class T>
    T* TryService() {
        const size_t slot = ServiceSlot<T>();
        return slot < _serviceSlots.size() ? static_cast<T*>(_serviceSlots[slot]) : nullptr;
    }

    // ---- frames
    // One frame. realSeconds is the wall-clock time since the last frame (ignored on a fixed step).
    void Step(float realSeconds = 0);
    // While set, every frame's length and every report of the device and of touches is written
    // to it (platform/replay/recording.h); null stops. The run owns it.
    void SetRecorder(RecordingWriter* recorder) { _recorder = recorder; }
    RecordingWriter* recorder() const { return _recorder; }
    void RunFrames(int count);

    // ---- scenes
    // Build order from data/scenes/build.json ("scenes": list of scene names).
    int sceneCount();
    std::string SceneNameAt(int buildIndex);
    // Asks for a scene by build index; it replaces the active one at the end of the frame (asked
    // between frames, as while a scene is being loaded: at the start of the next, before any Start).
    void LoadScene(int buildIndex);
    // Replaces the active scene now (start-up, tests). False, with one error line, on bad data.
    bool LoadSceneNow(int buildIndex);
    bool LoadSceneFromFile(const std::string& path, const std::string& name, int buildIndex = -1);
    bool LoadSceneFromJson(const std::string& json, const std::string& name = "test", int buildIndex = -1);
    void UnloadScene();
    // From now on a scene loaded by build index is built from its file once and kept as
    // templates; every later load of it copies them, references between its roots included:
    // the same objects as from the file, without reading and parsing it again. For runs that
    // open the same islands over and over (the fuzz targets).
    // `edit`, when given, changes each scene's document before it is built (a smaller island).
    void KeepScenesBuilt(bool keep, std::function<void(nlohmann::json&)> edit = {});
    Scene* activeScene() const { return _scene.get(); }
    int activeSceneBuildIndex() const { return _scene ? _scene->buildIndex() : -1; }
    const std::string& activeSceneName() const;
    const std::string& lastLoadError() const { return _lastLoadError; }

    // ---- objects
    // A new empty live object under parent (null: the scene root).
    GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);
    // Copies a template (prefab root or scene object, active or not) with all its
    // descendants and components under parent. References that point inside the copied
    // tree are remapped to the copy; others stay. Live copies run OnCreate and OnEnable.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    // Takes effect at the end of the frame, or once delaySeconds of game time have passed.
    void Destroy(GameObject* object, float delaySeconds = 0);
    void Destroy(Component* component, float delaySeconds = 0);
    // Destroys at once, running OnDisable and OnDestroy (scene unload, engine shutdown).
    void DestroyImmediate(GameObject* object);

    // Raised whenever a live component stops being live (disabled, deactivated,
    // destroyed); routines and tweens owned by it are dropped.
    Event<Component*> componentDisabled;
    // Raised after the active scene has been destroyed.
    Event<> sceneUnloaded;

    // ---- internals used by GameObject and the loader
    void ApplyActivation(const std::vector<GameObject*>& roots) {
        ApplyActivation(roots.data(), roots.size());
    }
    void ApplyActivation(GameObject* root) { ApplyActivation(&root, 1); }
    void ApplyActivation(GameObject* const* roots, size_t count);
    void OnComponentAdded(Component* c);
    void SetComponentEnabled(Component* c, bool enabled);
    uint64_t NextSequence() { return ++_sequence; }

  private:
    struct PendingDestroy {
        RefBase target;
        double dueTime;
    };

    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void ProcessDestroys();
    void ProcessSceneSwitch();
    void DisableComponent(Component* c);
    void DestroyTree(GameObject* object);
    void DestroyTrees(const std::vector<GameObject*>& objects);
    void DestroyComponentNow(Component* c);
    void MergePendingUpdates();
    void Tick(FramePhase phase);
    bool AdoptScene(std::unique_ptr<Scene> scene, std::vector<GameObject*> roots);
    std::unique_ptr<detail::CloneScratch> TakeCloneScratch();
    void GiveBackCloneScratch(std::unique_ptr<detail::CloneScratch> scratch);
    void LoadBuildOrder();

    static Engine* s_current;

    // Each service type gets a small number once per run, so finding it is an index, not a hash.
    static size_t NextServiceSlot() {
        static size_t next = 0;
        return next++;
    }
    template <class T>
    static size_t ServiceSlot() {
        static const size_t slot = NextServiceSlot();
        return slot;
    }

    Time _time;
    std::unique_ptr<KeyValueStore> _store;
    Random _random;
    std::unique_ptr<Resources> _resources;
    std::unique_ptr<Scene> _scene;
    std::string _lastLoadError;
    bool _keepScenesBuilt = false;
    std::function<void(nlohmann::json&)> _editScene;
    std::vector<std::vector<GameObject*>> _builtScenes;  // per build index; owned
    uint64_t _scenesAdopted = 0;                         // scenes made active so far
    uint64_t _scenesCopied = 0;  // of those, the ones whose first frame the store has copied
    int _pendingScene = -1;
    bool _buildOrderLoaded = false;
    std::vector<std::string> _buildOrder;

    uint64_t _sequence = 0;
    std::vector<Component*> _startQueue;
    std::vector<Component*> _updates;  // sorted by (execution order, sequence)
    std::vector<Component*> _lateUpdates;
    std::vector<Component*> _pendingUpdates;  // created since the last merge
    std::vector<PendingDestroy> _destroys;
    // Scratch lists of components turning on and off, one pair per nesting level of
    // activation (an OnEnable may activate more), kept so pooling allocates nothing.
    // Each list is owned on its own so growing the outer list moves no list in use.
    std::vector<std::unique_ptr<std::vector<Component*>>> _activationScratch;
    size_t _activationDepth = 0;

    std::vector<std::unique_ptr<EngineService>> _services;
    std::vector<EngineService*> _serviceSlots;
    RecordingWriter* _recorder = nullptr;
    std::unique_ptr<detail::CloneScratch> _cloneScratch;
};

// Shorthands for game code.
inline GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr) {
    return Engine::Current().Instantiate(original, parent);
}
inline void Destroy(GameObject* object, float delaySeconds = 0) {
    Engine::Current().Destroy(object, delaySeconds);
}
inline void Destroy(Component* component, float delaySeconds = 0) {
    Engine::Current().Destroy(component, delaySeconds);
}

}  // namespace hive
