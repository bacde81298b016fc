#pragma once
// RoutineService: runs the routines of the scene (see routine.h). Each routine belongs to a
// component, its owner:
//  - StartRoutine runs it at once up to its first wait (inside the call);
//  - in every frame's routine phase (after the updates and the tweens) each waiting routine
//    whose wait is over is resumed once, in the order the routines were started; routines
//    started meanwhile (from an Update, a callback or another routine) are first resumed in
//    the next frame;
//  - it is dropped without being resumed, its frame freed, as soon as its owner stops being
//    live (disabled, deactivated or destroyed), or when it is stopped through its handle.
//    A routine that does this to itself runs on to its next wait and is dropped there.
#include <cstdint>
#include <vector>

#include "platform/engine.h"
#include "platform/routine/routine.h"
#include "platform/slot_map.h"

namespace hive {

class RoutineService;

// Names a started routine; a default handle, or one whose routine has ended, does nothing.
// A handle belongs to the engine that made it: keep none past that engine.
class RoutineHandle {
  public:
    RoutineHandle() = default;
    bool isRunning() const;
    void Stop() const;

  private:
    friend class RoutineService;
    RoutineHandle(RoutineService* s, SlotId id) : _service(s), _id(id) {}
    RoutineService* _service = nullptr;
    SlotId _id;
};

class RoutineService : public EngineService {
  public:
    explicit RoutineService(Engine& engine);
    ~RoutineService() override;
    RoutineService(const RoutineService&) = delete;
    RoutineService& operator=(const RoutineService&) = delete;

    void OnFrame(FramePhase phase) override;
    void OnSceneUnloaded() override;

    // The owner must be live (or in its OnCreate, about to be); a routine handed to a missing
    // or sleeping owner is freed without running, with a warning.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(const RoutineHandle& handle);
    // Stops every routine of one owner.
    void StopAll(const Component* owner);
    // Routines started and not yet ended or dropped.
    int runningCount() const;

  private:
    friend class RoutineHandle;

    struct Entry {
        Routine::Handle frame;  // null once freed
        ObjectId owner;
        SlotId id;  // its handle's id; the slot holds the entry's index
        bool alive;
        bool running;  // inside its resume: its frame is freed when the resume returns
    };

    Entry* Find(SlotId id);
    void Resume(uint32_t index);
    void Drop(uint32_t index);
    bool Ready(const Routine::promise_type& p) const;
    void OnComponentDisabled(Component* c);

    Engine& _engine;
    std::vector<Entry> _entries;  // start order
    SlotMap<uint32_t> _slots;     // handle id -> index in _entries, until the entry is squeezed out
    Subscription _disabled;
};

// Starts a routine on its owner; see RoutineService::Start.
inline RoutineHandle StartRoutine(Component* owner, Routine routine) {
    return Engine::Current().Service<RoutineService>().Start(owner, std::move(routine));
}
inline void StopRoutine(const RoutineHandle& handle) {
    handle.Stop();
}

}  // namespace hive
