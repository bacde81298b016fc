#include "platform/engine.h"

#include "platform/large_pages.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/device/sound_asset.h"
#include "platform/render/sprite_asset.h"
#include "platform/replay/recording.h"
#include "platform/resources.h"
#include "platform/scene_loader.h"

namespace hive {

// Not owned: the constructor sets it and the destructor clears it.
Engine* Engine::s_current = nullptr;

// What a copy maps: each copied object and component's id in the original to its copy. The
// originals are all alive while they are copied, so their slot indexes differ; the list is sorted
// by them once the copy is made, and a reference is looked up in it. The lists are kept from one
// copy to the next (a pool makes dozens in a frame), emptied, not freed.
struct detail::CloneScratch {
    struct Entry {
        uint32_t index;
        uint32_t generation;
        ObjectId copy;
    };
    std::vector<Entry> entries;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::vector<GameObject*> copies;  // in pre-order
    FieldCollector from, to;
    void Add(ObjectId original, ObjectId copy) {
        entries.push_back({original.index, original.generation, copy});
    }
    // A copy of src and everything under it, each pair of components listed for CopyFields.
    GameObject* CloneTree(const GameObject& src);
};

Engine::Engine(EngineOptions options)
    : _store(options.store ? std::move(options.store) : MakeMemoryStore()),
      _random(options.seed),
      _resources(std::make_unique<Resources>(options.dataDir)) {
    if (s_current) {
        Log::Error("a second engine was made while one is running; the new one takes over");
    }
    s_current = this;
    RegisterSoundLoader(*_resources);
    RegisterSpriteLoader(*_resources);
    if (options.fixedStep) {
        _time.UseFixedStep(options.stepSeconds);
    } else {
        _time.UseRealClock();
    }
}

Engine::~Engine() {
    UnloadScene();
    KeepScenesBuilt(false);
    _store->Commit();
    // Services may hold routines and callbacks into game code: drop them while the engine still answers.
    while (!_services.empty()) {
        EngineService* last = _services.back().get();
        for (EngineService*& slot : _serviceSlots)
            if (slot == last) slot = nullptr;
        _services.pop_back();
    }
    _serviceSlots.clear();
    _resources.reset();
    if (s_current == this) s_current = nullptr;
}

Engine& Engine::Current() {
    assert(s_current && "no engine is running");
    // Reached in builds where assert is compiled out; a reference cannot be null, so the program
    // stops here.
    if (!s_current) {
        Log::Error("no engine is running");
        std::abort();
    }
    return *s_current;
}

// ---------------------------------------------------------------- frames

void Engine::Tick(FramePhase phase) {
    // Services made during a tick are told from the next frame on.
    const size_t n = _services.size();
    // Indexed rather than iterated: OnFrame may add a service, which can move the vector's
    // storage.
    for (size_t i = 0; i < n; ++i) _services[i]->OnFrame(phase);
}

void Engine::Step(float realSeconds) {
    KeepHeapOnLargePages();  // what the scene grew into since the last frame
    _time.Advance(realSeconds);
    // A scene asked for between frames (by a component of a scene being loaded, which finds it
    // is the wrong one) replaces that scene before any of its components take a first frame.
    ProcessSceneSwitch();
    // The first frame of a scene is where an island change wipes the store and starts afresh:
    // once it is written, the save gets a new copy to fall back on.
    const bool sceneStarting = _scenesAdopted != _scenesCopied;
    Tick(FramePhase::Input);
    // Once the frame has taken its touches (and Input has told the moment it timed them by):
    // the length the clock was given, so that a replay hands it the same.
    if (_recorder) _recorder->Frame(_time.fixedStep() ? _time.fixedStepSeconds() : realSeconds);
    RunStarts();
    RunUpdates();
    Tick(FramePhase::Tweens);
    Tick(FramePhase::Routines);
    RunLateUpdates();
    ProcessDestroys();
    ProcessSceneSwitch();
    _store->Commit();
    if (sceneStarting) {
        _scenesCopied = _scenesAdopted;
        _store->KeepGoodCopy();
    }
    Tick(FramePhase::Render);
}

void Engine::RunFrames(int count) {
    for (int i = 0; i < count; ++i) Step();
}

// Only the new components are sorted; they are then merged into lists that are already in order,
// which costs far less than sorting everything again. With execution orders 0, 0, 5 in the list, a
// new component of order 0 lands after both zeros and before the 5.
void Engine::MergePendingUpdates() {
    if (_pendingUpdates.empty()) return;
    auto less = [](const Component* a, const Component* b) {
        const int oa = a->type().executionOrder, ob = b->type().executionOrder;
        if (oa != ob) return oa < ob;
        // Creation order breaks ties, so components of equal execution order update in the order
        // they were created.
        return a->_sequence < b->_sequence;
    };
    std::vector<Component*> updates, lates;
    for (Component* c : _pendingUpdates) {
        if (c->type().hasUpdate) updates.push_back(c);
        if (c->type().hasLateUpdate) lates.push_back(c);
    }
    _pendingUpdates.clear();
    auto merge = [&](std::vector<Component*>& into, std::vector<Component*>& add) {
        if (add.empty()) return;
        std::sort(add.begin(), add.end(), less);
        // Kept as an index because the insert below may reallocate and invalidate iterators.
        const size_t mid = into.size();
        into.insert(into.end(), add.begin(), add.end());
        std::inplace_merge(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(mid), into.end(), less);
    };
    merge(_updates, updates);
    merge(_lateUpdates, lates);
}

void Engine::RunStarts() {
    // Done before any Start runs, so a component made inside a Start waits in `_pendingUpdates`
    // for the next frame, as its own Start does.
    MergePendingUpdates();
    if (_startQueue.empty()) return;
    std::vector<Component*> queue;
    // Taken out as a batch: a Start that enables further components pushes to `_startQueue`, which
    // must not grow under this loop.
    queue.swap(_startQueue);
    std::stable_sort(queue.begin(), queue.end(), [](const Component* a, const Component* b) {
        const int oa = a->type().executionOrder, ob = b->type().executionOrder;
        if (oa != ob) return oa < ob;
        return a->_sequence < b->_sequence;
    });
    // Cleared for the whole batch before the first Start, so a component that an earlier Start
    // turns off can be queued again when it comes back on.
    for (Component* c : queue) c->_inStartQueue = false;
    for (size_t i = 0; i < queue.size(); ++i) {
        Component* c = queue[i];
        if (c->_destroyPending && !c->_live) continue;
        // A component turned off since it was queued is passed over without being marked as
        // started; enabling it later queues it again.
        if (!c->_live || c->_started) continue;
        // Set before the call, so a Start that turns its own component off and on does not queue a
        // second Start.
        c->_started = true;
        c->Start();
    }
}

void Engine::RunUpdates() {
    // Components made during this loop wait in _pendingUpdates: the list does not move under us.
    const size_t n = _updates.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _updates[i];
        // A component enabled for the first time after RunStarts is live but not started; its
        // updates wait until Start has run in the next frame.
        if (c->_live && c->_started) c->Update();
    }
}

void Engine::RunLateUpdates() {
    const size_t n = _lateUpdates.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = _lateUpdates[i];
        // Tested again here, so a component that was turned off during Update gets no LateUpdate
        // in the same frame.
        if (c->_live && c->_started) c->LateUpdate();
    }
}

// ---------------------------------------------------------------- life cycle

namespace {
void CollectPreOrder(GameObject* g, std::vector<GameObject*>& out) {
    out.push_back(g);
    for (Transform* c : g->transform().children()) CollectPreOrder(&c->gameObject(), out);
}
// Children come before their parent, so in a destroyed tree the hooks of the children run while
// the parent has not had its own yet.
void CollectPostOrder(GameObject* g, std::vector<GameObject*>& out) {
    for (Transform* c : g->transform().children()) CollectPostOrder(&c->gameObject(), out);
    out.push_back(g);
}
}  // namespace

// Brings the given subtrees to the state their active flags ask for. The walk only records what
// changed; then come all OnDisable calls, all OnCreate calls and last all OnEnable calls. An
// OnEnable can therefore count on the other components of the batch having been created. Hooks may
// alter the tree, which is why the later passes test the conditions again.
void Engine::ApplyActivation(GameObject* const* roots, size_t count) {
    // A hook can create or activate objects and so re-enter this method. Each depth has its own
    // two lists: depth 0 uses entries 0 and 1, depth 1 uses 2 and 3. They are held by pointer, so
    // growing the outer vector leaves the references of the outer call valid.
    const size_t depth = _activationDepth++;
    while (_activationScratch.size() < 2 * (depth + 1))
        _activationScratch.push_back(std::make_unique<std::vector<Component*>>());
    std::vector<Component*>& turnedOn = *_activationScratch[2 * depth];
    std::vector<Component*>& turnedOff = *_activationScratch[2 * depth + 1];
    turnedOn.clear();
    turnedOff.clear();
    struct Walker {
        std::vector<Component*>& on;
        std::vector<Component*>& off;
        void Walk(GameObject* g, bool parentActive) {
            // An object is active only when its own flag and those of all its ancestors are set;
            // switching a parent off leaves the child's flag as it was.
            const bool now = g->_activeSelf && parentActive;
            if (now != g->_activeInHierarchy) {
                g->_activeInHierarchy = now;
                // Disabled components are collected too: they still get OnCreate with their
                // object, and the enable pass leaves them out.
                for (auto& c : g->_components) (now ? on : off).push_back(c.get());
            } else if (now) {
                // Already active: components added before it was live may still wait for OnCreate.
                for (auto& c : g->_components)
                    if (!c->_created || (!c->_live && c->_enabled)) on.push_back(c.get());
            }
            for (Transform* t : g->_transform.children()) Walk(&t->gameObject(), now);
        }
    } walker{turnedOn, turnedOff};
    for (size_t r = 0; r < count; ++r) {
        GameObject* root = roots[r];
        Transform* p = root->transform().parent();
        // A root without a scene counts as under an inactive parent, so a tree still being
        // assembled gets no OnCreate or OnEnable.
        const bool parentActive = p ? p->gameObject().activeInHierarchy() : root->scene() != nullptr;
        walker.Walk(root, parentActive);
    }
    for (Component* c : turnedOff) DisableComponent(c);
    for (Component* c : turnedOn) {
        // An earlier hook may have created this component through a nested call, or switched its
        // object off.
        if (c->_created || !c->gameObject().activeInHierarchy()) continue;
        c->_created = true;
        // Taken just before OnCreate, so components made inside that hook get later numbers and
        // come after this one among equal execution orders.
        c->_sequence = NextSequence();
        if (c->type().hasUpdate || c->type().hasLateUpdate) _pendingUpdates.push_back(c);
        c->OnCreate();
    }
    for (Component* c : turnedOn) {
        if (!c->_created || c->_live || !c->_enabled || !c->gameObject().activeInHierarchy()) continue;
        c->_live = true;
        // Start runs once in a component's life, and the flag keeps it from being queued twice
        // when it is turned off and on before the next frame.
        if (!c->_started && !c->_inStartQueue) {
            c->_inStartQueue = true;
            _startQueue.push_back(c);
        }
        c->OnEnable();
    }
    --_activationDepth;
}

void Engine::OnComponentAdded(Component* c) {
    // On an inactive object nothing happens yet; the walk finds the component when the object
    // becomes active.
    if (c->gameObject().activeInHierarchy()) ApplyActivation(&c->gameObject());
}

void Engine::SetComponentEnabled(Component* c, bool enabled) {
    // Before OnCreate there is nothing to switch: ApplyActivation looks at `_enabled` itself when
    // the object comes alive.
    if (!c->_created || !c->gameObject().scene()) return;
    if (enabled) {
        if (!c->_live && c->gameObject().activeInHierarchy()) {
            c->_live = true;
            if (!c->_started && !c->_inStartQueue) {
                c->_inStartQueue = true;
                _startQueue.push_back(c);
            }
            c->OnEnable();
        }
    } else {
        DisableComponent(c);
    }
}

void Engine::DisableComponent(Component* c) {
    // Only a live component is told, so an OnDisable answers an OnEnable. The flag drops before
    // the hook, which makes a nested call for the same component do nothing.
    if (!c->_live) return;
    c->_live = false;
    c->OnDisable();
    componentDisabled.Raise(c);
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(const std::string& name, Transform* parent) {
    auto* g = new GameObject(name);
    Scene* scene = parent ? parent->gameObject().scene() : _scene.get();
    if (!scene) {
        // No scene yet: give the object one so that it is live.
        _scene = std::make_unique<Scene>("untitled", -1);
        scene = _scene.get();
    }
    g->_scene = scene;
    if (parent) {
        g->transform().SetParent(parent, false);
    } else {
        scene->AddRoot(g);
    }
    ApplyActivation(g);
    return g;
}

namespace {
using detail::CloneScratch;

ObjectId Remap(ObjectId id, void* ctx) {
    const auto& entries = static_cast<const CloneScratch*>(ctx)->entries;
    auto it = std::lower_bound(entries.begin(), entries.end(), id.index,
                               [](const CloneScratch::Entry& e, uint32_t index) { return e.index < index; });
    if (it == entries.end() || it->index != id.index || it->generation != id.generation) return id;
    return it->copy;
}

// Each copied component takes its original's fields, references into the copy remapped.
void CopyFields(CloneScratch& scratch) {
    std::sort(scratch.entries.begin(), scratch.entries.end(),
              [](const CloneScratch::Entry& a, const CloneScratch::Entry& b) { return a.index < b.index; });
    auto& a = scratch.from.fields;
    auto& b = scratch.to.fields;
    for (auto& [from, to] : scratch.pairs) {
        a.clear();
        b.clear();
        const_cast<Component*>(from)->Reflect(scratch.from);
        to->Reflect(scratch.to);
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) CopyField(a[i].field, b[i].field, &Remap, &scratch);
    }
}
}  // namespace

GameObject* detail::CloneScratch::CloneTree(const GameObject& src) {
    auto* copy = new GameObject(src.name());
    copies.push_back(copy);
    Add(src.id(), copy->id());
    copy->SetActive(src.activeSelf());
    Transform& t = copy->transform();
    t.SetLocalPosition(src.transform().localPosition());
    t.SetLocalRotation(src.transform().localRotation());
    t.SetLocalScale(src.transform().localScale());
    copy->_components.reserve(src.components().size());
    for (const auto& c : src.components()) {
        Component* cc = copy->AddComponent(c->type());
        cc->SetEnabled(c->enabled());
        Add(c->id(), cc->id());
        pairs.emplace_back(c.get(), cc);
    }
    for (Transform* child : src.transform().children()) {
        GameObject* cc = CloneTree(child->gameObject());
        cc->transform().SetParent(&t, false);
    }
    return copy;
}

// Copies of templates made while another is being made (none today: copying runs no game code)
// get lists of their own.
std::unique_ptr<detail::CloneScratch> Engine::TakeCloneScratch() {
    if (!_cloneScratch) return std::make_unique<detail::CloneScratch>();
    return std::move(_cloneScratch);
}

void Engine::GiveBackCloneScratch(std::unique_ptr<detail::CloneScratch> scratch) {
    scratch->entries.clear();
    scratch->pairs.clear();
    scratch->copies.clear();
    scratch->from.fields.clear();
    scratch->to.fields.clear();
    if (!_cloneScratch) _cloneScratch = std::move(scratch);
}

GameObject* Engine::Instantiate(const GameObject& original, Transform* parent) {
    std::unique_ptr<detail::CloneScratch> scratch = TakeCloneScratch();
    GameObject* copy = scratch->CloneTree(original);
    CopyFields(*scratch);
    Scene* scene = parent ? parent->gameObject().scene() : _scene.get();
    if (!scene) {
        _scene = std::make_unique<Scene>("untitled", -1);
        scene = _scene.get();
    }
    // Attach first, then make it live: OnCreate sees its final parent.
    for (GameObject* g : scratch->copies) g->_scene = scene;
    GiveBackCloneScratch(std::move(scratch));
    if (parent) {
        copy->transform().SetParent(parent, false);
    } else {
        scene->AddRoot(copy);
    }
    ApplyActivation(copy);
    return copy;
}

void Engine::Destroy(GameObject* object, float delaySeconds) {
    if (!object) return;
    RefBase r;
    r.SetId(object->id());
    // The request keeps an id, not a pointer, so an object freed earlier by other means resolves
    // to null when its time comes. A delay of 0, or a negative one, is due at the next
    // ProcessDestroys, which during an update means the same frame.
    _destroys.push_back({r, _time.time() + std::max(0.0f, delaySeconds)});
}

void Engine::Destroy(Component* component, float delaySeconds) {
    if (!component) return;
    RefBase r;
    r.SetId(component->id());
    _destroys.push_back({r, _time.time() + std::max(0.0f, delaySeconds)});
}

namespace {
// `dead` is sorted.
void RemoveAll(std::vector<Component*>& list, const std::vector<Component*>& dead) {
    if (dead.empty() || list.empty()) return;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](Component* c) { return std::binary_search(dead.begin(), dead.end(), c); }),
               list.end());
}
}  // namespace

void Engine::DestroyTree(GameObject* object) {
    DestroyTrees({object});
}

void Engine::DestroyTrees(const std::vector<GameObject*>& objects) {
    // Hooks first, for the whole batch: everything still answers calls until it is freed.
    std::vector<GameObject*> post, tops;
    for (GameObject* object : objects) {
        if (object->_destroyPending) continue;
        const size_t first = post.size();
        CollectPostOrder(object, post);
        for (size_t i = first; i < post.size(); ++i) post[i]->_destroyPending = true;
        tops.push_back(object);
    }
    if (tops.empty()) return;
    for (GameObject* g : post)
        for (auto& c : g->_components) DisableComponent(c.get());
    for (GameObject* g : post)
        for (auto& c : g->_components)
            if (c->_created) {
                c->_created = false;
                c->OnDestroy();
            }
    // One pass over each frame list for the whole batch, so unloading a big scene stays linear.
    std::vector<Component*> dead;
    for (GameObject* g : post)
        for (auto& c : g->_components) dead.push_back(c.get());
    std::sort(dead.begin(), dead.end());
    RemoveAll(_updates, dead);
    RemoveAll(_lateUpdates, dead);
    RemoveAll(_startQueue, dead);
    RemoveAll(_pendingUpdates, dead);
    std::vector<GameObject*> unlinkFromRoots;  // each once: a top is never listed twice
    for (GameObject* object : tops) {
        Transform& t = object->transform();
        if (Transform* p = t.parent()) {
            if (p->gameObject()._destroyPending) continue;  // goes with its parent
            t._parent = nullptr;
            detail::TransformStore::Get().SetParent(t._index, detail::kNoTransform);
        } else if (object->scene()) {
            unlinkFromRoots.push_back(object);
        }
    }
    for (GameObject* object : unlinkFromRoots) object->scene()->RemoveRoot(object);
    for (GameObject* object : tops) {
        Transform* p = object->transform().parent();
        if (p && p->gameObject()._destroyPending) continue;  // freed by its parent
        delete object;
    }
}

void Engine::DestroyComponentNow(Component* c) {
    if (c->_destroyPending) return;
    c->_destroyPending = true;
    DisableComponent(c);
    if (c->_created) {
        c->_created = false;
        c->OnDestroy();
    }
    const std::vector<Component*> dead{c};
    RemoveAll(_updates, dead);
    RemoveAll(_lateUpdates, dead);
    RemoveAll(_startQueue, dead);
    RemoveAll(_pendingUpdates, dead);
    auto& list = c->gameObject()._components;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [c](const std::unique_ptr<Component>& p) { return p.get() == c; }),
               list.end());
}

void Engine::DestroyImmediate(GameObject* object) {
    if (object) DestroyTree(object);
}

void Engine::ProcessDestroys() {
    if (_destroys.empty()) return;
    const double now = _time.time();
    // Destroys asked for by OnDestroy handlers are handled in the same pass.
    size_t i = 0;
    // Hooks may append to `_destroys`, so the size is read again after the batch. With three
    // requests of which one adds a fourth, the inner loop stops at 3, the batch runs, and the
    // outer loop goes on with index 3.
    while (i < _destroys.size()) {
        std::vector<GameObject*> batch;
        for (; i < _destroys.size(); ++i) {
            if (_destroys[i].dueTime > now) continue;
            Object* o = _destroys[i].target.object();
            // An empty id marks the request as handled for the cleanup below; requests not yet due
            // keep theirs and stay.
            _destroys[i].target.SetId({});
            // Already gone, for instance because it was destroyed twice or went with its parent.
            if (!o) continue;
            if (auto* g = dynamic_cast<GameObject*>(o)) {
                batch.push_back(g);
            } else if (auto* c = dynamic_cast<Component*>(o)) {
                DestroyComponentNow(c);
            }
        }
        DestroyTrees(batch);
    }
    _destroys.erase(std::remove_if(_destroys.begin(), _destroys.end(),
                                   [](const PendingDestroy& d) { return !d.target.id(); }),
                    _destroys.end());
}

// ---------------------------------------------------------------- scenes

void Engine::LoadBuildOrder() {
    if (_buildOrderLoaded) return;
    // Set before reading, so a missing or malformed file is reported once and the list stays empty
    // instead of being read again at every query.
    _buildOrderLoaded = true;
    nlohmann::json doc;
    std::string error;
    const std::string path = _resources->dataDir() + "/scenes/build.json";
    if (!SceneLoader::ReadJsonFile(path, doc, error)) {
        Log::Error(error);
        return;
    }
    auto scenes = doc.is_object() ? doc.find("scenes") : doc.end();
    if (!doc.is_object() || scenes == doc.end() || !scenes->is_array()) {
        Log::Error(path + ": /scenes: expected an array of scene names");
        return;
    }
    for (size_t i = 0; i < scenes->size(); ++i) {
        if (!(*scenes)[i].is_string()) {
            Log::Error(Str(path, ": /scenes/", i, ": expected a scene name"));
            // One bad entry discards the whole list: leaving it out would shift the build indices
            // of the scenes after it.
            _buildOrder.clear();
            return;
        }
        _buildOrder.push_back((*scenes)[i].get<std::string>());
    }
}

int Engine::sceneCount() {
    LoadBuildOrder();
    return static_cast<int>(_buildOrder.size());
}

std::string Engine::SceneNameAt(int buildIndex) {
    LoadBuildOrder();
    // An index out of range gives an empty name, which LoadSceneNow takes as its sign of failure.
    if (buildIndex < 0 || buildIndex >= static_cast<int>(_buildOrder.size())) return "";
    return _buildOrder[static_cast<size_t>(buildIndex)];
}

const std::string& Engine::activeSceneName() const {
    static const std::string none;
    return _scene ? _scene->name() : none;
}

void Engine::LoadScene(int buildIndex) {
    // A later request before the switch replaces this one; a negative index means that none is
    // waiting.
    _pendingScene = buildIndex;
}

void Engine::ProcessSceneSwitch() {
    if (_pendingScene < 0) return;
    const int index = _pendingScene;
    // Cleared before loading, because a component of the new scene may ask for yet another one in
    // OnCreate, and that request must survive for the next switch.
    _pendingScene = -1;
    LoadSceneNow(index);
}

bool Engine::LoadSceneNow(int buildIndex) {
    const std::string name = SceneNameAt(buildIndex);
    if (name.empty()) {
        _lastLoadError =
            Str("no scene at build index ", buildIndex, " (", sceneCount(), " in data/scenes/build.json)");
        Log::Error(_lastLoadError);
        return false;
    }
    const std::string path = _resources->dataDir() + "/scenes/" + name + ".json";
    if (!_keepScenesBuilt) return LoadSceneFromFile(path, name, buildIndex);
    if (_builtScenes.size() <= static_cast<size_t>(buildIndex)) _builtScenes.resize(buildIndex + 1);
    std::vector<GameObject*>& templates = _builtScenes[buildIndex];
    if (templates.empty()) {
        nlohmann::json doc;
        std::string error;
        if (SceneLoader::ReadJsonFile(path, doc, error) && _editScene) _editScene(doc);
        if (!error.empty() || !SceneLoader::BuildScene(doc, path, templates, error)) {
            templates.clear();
            _lastLoadError = error;
            Log::Error(error);
            return false;
        }
    }
    // One map for every root, so that a reference from one root into another lands in the copy.
    std::unique_ptr<detail::CloneScratch> scratch = TakeCloneScratch();
    std::vector<GameObject*> roots;
    roots.reserve(templates.size());
    for (const GameObject* t : templates) roots.push_back(scratch->CloneTree(*t));
    CopyFields(*scratch);
    GiveBackCloneScratch(std::move(scratch));
    return AdoptScene(std::make_unique<Scene>(name, buildIndex), std::move(roots));
}

void Engine::KeepScenesBuilt(bool keep, std::function<void(nlohmann::json&)> edit) {
    _keepScenesBuilt = keep;
    _editScene = std::move(edit);
    if (keep) return;
    for (auto& templates : _builtScenes)
        for (GameObject* g : templates) delete g;
    _builtScenes.clear();
}

bool Engine::LoadSceneFromFile(const std::string& path, const std::string& name, int buildIndex) {
    nlohmann::json doc;
    std::string error;
    std::vector<GameObject*> roots;
    // The new scene is read and built before the old one is touched, so when this fails the
    // current scene keeps running and the reason stays in `_lastLoadError`.
    if (!SceneLoader::ReadJsonFile(path, doc, error) || !SceneLoader::BuildScene(doc, path, roots, error)) {
        _lastLoadError = error;
        Log::Error(error);
        return false;
    }
    return AdoptScene(std::make_unique<Scene>(name, buildIndex), std::move(roots));
}

bool Engine::LoadSceneFromJson(const std::string& json, const std::string& name, int buildIndex) {
    nlohmann::json doc;
    std::string error;
    std::vector<GameObject*> roots;
    // There is no file here, so `name` takes the place of the path in error messages.
    if (!SceneLoader::ParseJson(json, name, doc, error) ||
        !SceneLoader::BuildScene(doc, name, roots, error)) {
        _lastLoadError = error;
        Log::Error(error);
        return false;
    }
    return AdoptScene(std::make_unique<Scene>(name, buildIndex), std::move(roots));
}

void Engine::UnloadScene() {
    if (!_scene) return;
    std::vector<GameObject*> roots = _scene->roots();
    DestroyTrees(roots);
    _scene.reset();
    _destroys.clear();
    for (auto& s : _services) s->OnSceneUnloaded();
    sceneUnloaded.Raise();
}

bool Engine::AdoptScene(std::unique_ptr<Scene> scene, std::vector<GameObject*> roots) {
    // The old scene is gone, hooks and all, before the new one comes alive.
    UnloadScene();
    _lastLoadError.clear();
    _scene = std::move(scene);
    ++_scenesAdopted;
    std::vector<GameObject*> all;
    for (GameObject* root : roots) CollectPreOrder(root, all);
    for (GameObject* g : all) g->_scene = _scene.get();
    _scene->SetRoots(roots);
    ApplyActivation(roots);
    return true;
}

}  // namespace hive
