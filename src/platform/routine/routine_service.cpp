#include "platform/routine/routine_service.h"

namespace hive {

namespace {
double CleanSeconds(float s) {
    return s > 0 ? static_cast<double>(s) : 0.0;
}  // NaN too
}  // namespace

void Routine::promise_type::unhandled_exception() noexcept {
    Log::Error("a routine stopped on an exception");
}

bool RoutineHandle::isRunning() const {
    return _service && _service->Find(_id);
}

void RoutineHandle::Stop() const {
    if (_service) _service->Stop(*this);
}

RoutineService::RoutineService(Engine& engine) : _engine(engine) {
    _disabled = engine.componentDisabled.Subscribe([this](Component* c) { OnComponentDisabled(c); });
}

RoutineService::~RoutineService() {
    _disabled.Reset();
    for (uint32_t i = 0; i < _entries.size(); ++i) Drop(i);
}

RoutineService::Entry* RoutineService::Find(SlotId id) {
    const uint32_t* index = _slots.Get(id);
    if (!index) return nullptr;
    Entry& e = _entries[*index];
    return e.alive ? &e : nullptr;
}

RoutineHandle RoutineService::Start(Component* owner, Routine routine) {
    if (!routine) return {};
    // Live, or in its OnCreate on its way to being live (OnEnable follows in the same call).
    if (!owner || !owner->enabled() || !owner->gameObject().activeInHierarchy()) {
        Log::Warn(Str("routines: ", owner ? owner->name() : std::string("(none)"),
                      " is not live, so the routine handed to it does not run"));
        return {};  // the routine's frame goes with it
    }
    const uint32_t index = static_cast<uint32_t>(_entries.size());
    const SlotId id = _slots.Insert(index);
    _entries.push_back(Entry{routine.Release(), owner->id(), id, true, false});
    const RoutineHandle handle(this, id);
    Resume(index);
    return handle;
}

void RoutineService::Resume(uint32_t index) {
    Routine::Handle frame = _entries[index].frame;
    _entries[index].running = true;
    frame.promise().wait = RoutineWait::NextFrame;
    frame.resume();
    // Entries may have been added meanwhile, but none moves outside the frame's sweep.
    Entry& e = _entries[index];
    e.running = false;
    if (frame.done() || !e.alive) {
        e.alive = false;
        e.frame = nullptr;
        frame.destroy();
        return;
    }
    // The wait starts now: whatever it is, it does not end in this frame.
    auto& p = frame.promise();
    const Time& time = _engine.time();
    p.frame = time.frameCount();
    if (p.wait == RoutineWait::GameSeconds) p.until = time.time() + CleanSeconds(p.seconds);
    if (p.wait == RoutineWait::RealSeconds) p.until = time.unscaledTime() + CleanSeconds(p.seconds);
}

void RoutineService::Drop(uint32_t index) {
    Entry& e = _entries[index];
    e.alive = false;
    if (e.running || !e.frame) return;
    Routine::Handle frame = e.frame;
    e.frame = nullptr;
    frame.destroy();  // its locals' destructors may start or stop routines: e is not used after this
}

void RoutineService::Stop(const RoutineHandle& handle) {
    if (handle._service != this || !Find(handle._id)) return;
    Drop(*_slots.Get(handle._id));
}

void RoutineService::StopAll(const Component* owner) {
    if (!owner) return;
    const ObjectId id = owner->id();
    for (uint32_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].alive && _entries[i].owner == id) Drop(i);
    }
}

void RoutineService::OnComponentDisabled(Component* c) {
    StopAll(c);
}

void RoutineService::OnSceneUnloaded() {
    for (uint32_t i = 0; i < _entries.size(); ++i) {
        if (_entries[i].alive) Drop(i);
    }
}

int RoutineService::runningCount() const {
    int n = 0;
    for (const Entry& e : _entries) n += e.alive ? 1 : 0;
    return n;
}

bool RoutineService::Ready(const Routine::promise_type& p) const {
    if (_engine.time().frameCount() <= p.frame) return false;
    switch (p.wait) {
        case RoutineWait::NextFrame:
            return true;
        case RoutineWait::GameSeconds:
            return _engine.time().time() >= p.until;
        case RoutineWait::RealSeconds:
            return _engine.time().unscaledTime() >= p.until;
    }
    return true;
}

void RoutineService::OnFrame(FramePhase phase) {
    if (phase != FramePhase::Routines) return;
    // Routines started during this pass sit past n: they ran up to their first wait already.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = _entries[i];
        if (!e.alive) continue;
        const auto* owner = static_cast<const Component*>(Object::Resolve(e.owner));
        // Live, or in its OnCreate on its way to being live (OnEnable follows in the same call).
        if (!owner || !owner->enabled() || !owner->gameObject().activeInHierarchy()) {
            Drop(static_cast<uint32_t>(i));
        } else if (Ready(e.frame.promise())) {
            Resume(static_cast<uint32_t>(i));
        }
    }
    // Squeeze out the ended ones, keeping the start order.
    size_t w = 0;
    for (size_t r = 0; r < _entries.size(); ++r) {
        Entry& e = _entries[r];
        if (e.alive) {
            if (w != r) {
                _entries[w] = e;
                *_slots.Get(e.id) = static_cast<uint32_t>(w);
            }
            ++w;
        } else {
            _slots.Erase(e.id);
        }
    }
    _entries.resize(w);
}

}  // namespace hive
