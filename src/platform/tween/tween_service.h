#pragma once
// TweenService: animates values over time. Game code normally goes through the short
// facade in platform/tween/tween.h (Tween::Move(...), Tween::Sequence(), ...); this header
// holds the service and the handles it returns.
//
// How a tween lives:
//  - It is made playing. It takes its start value when it first plays, in the tween phase of
//    the frame (after the Updates) or, inside a sequence, when the sequence reaches it; its
//    start callback fires right then. So a chain of moves runs leg after leg from where the
//    last leg ended, and setting a value and then tweening away from it works.
//  - It advances by the scaled frame time: time scale 0 holds it still, 2 runs it twice as fast.
//  - Its last frame writes the end value exactly, then its completion callback fires.
//  - It is dropped at its next update, without calling anything and without touching the
//    target, once its target no longer exists. A sequence is dropped the same way when the
//    target of any of its members is gone (its callbacks usually reach those objects).
//  - Callbacks may start tweens and kill any tween, the calling one included. Tweens started
//    by a callback during the tween phase first play in the next frame.
//
// Targets are held by id, never by pointer. Transform tweens (move, scale, rotate, look-at,
// shakes) target a GameObject; property tweens (UI rect size) target a component and count as
// tweens of its GameObject for Kill.
//
// Storage: the tweens of a frame sit in one contiguous array in start order, updated by one
// loop with a switch on the kind (no virtual call per tween); finished tweens hand their slots
// back in the same pass and are squeezed out once they are a share of the array, so a frame in
// steady state allocates nothing. Sequence members wait apart, in storage of their own, and a
// sequence reaches its current member's record directly. Handles are slot + generation: a handle
// to a finished tween is simply inactive.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine.h"
#include "platform/large_pages.h"
#include "platform/slot_map.h"
#include "platform/tween/ease.h"

namespace hive {

class TweenService;
class SequenceHandle;

using TweenCallback = std::function<void()>;

// The scene object a transform tween drives, from whichever handle is at hand.
struct TweenTarget {
    TweenTarget(GameObject* g) : id(g ? g->id() : ObjectId{}) {}
    TweenTarget(GameObject& g) : id(g.id()) {}
    TweenTarget(Transform* t) : id(t ? t->gameObject().id() : ObjectId{}) {}
    TweenTarget(Transform& t) : id(t.gameObject().id()) {}
    TweenTarget(const Component* c) : id(c ? c->gameObject().id() : ObjectId{}) {}
    TweenTarget(const Ref<GameObject>& r) : id(r.get() ? r.id() : ObjectId{}) {}
    ObjectId id;
};

// A tween. Options return the handle again so they chain:
//   Ref<BeeMovement> self(this);
//   Tween::Move(bee, target, 0.3f).SetEase(Ease::Linear).OnComplete([self] {
//       if (self) self->NextHop();
//   });
// A default handle, or one whose tween has ended, accepts every call and does nothing.
// A handle belongs to the engine that made it: keep none past that engine.
class TweenHandle {
  public:
    TweenHandle() = default;

    TweenHandle SetEase(Ease ease) const;
    // Plays in all; -1 repeats without end, each repeat restarting from the start value
    // (an endless tween never completes by itself). 0 and 1 both mean once.
    TweenHandle SetLoops(int loops) const;
    // Rounds every written component to a whole number (positions, scales, sizes). Off by default.
    TweenHandle SetSnapping(bool snap = true) const;
    TweenHandle OnStart(TweenCallback fn) const;
    TweenHandle OnComplete(TweenCallback fn) const;
    // A world move that, when it starts, turns its object toward where it ends over `seconds`:
    // the look-at Tween::LookAt would make at that moment (before its own start callback), with
    // no callback of the game's. Set it before the move plays; other kinds ignore it.
    TweenHandle TurnOnStart(float seconds) const;

    // Playing, or waiting in a sequence for its turn.
    bool isActive() const;
    // Stops it; complete writes the end value and fires the callbacks still due (start, if it
    // had not started, then completion). A tween inside a sequence stops its whole sequence.
    void Kill(bool complete = false) const;

  private:
    friend class TweenService;
    friend class SequenceHandle;
    TweenHandle(TweenService* s, SlotId id) : _service(s), _id(id) {}
    TweenService* _service = nullptr;
    SlotId _id;
};

// What a sequence's completion reads first, for a crowd whose completions find their objects cold
// in memory: the sequence sweep asks the caches for it a little before the completion fires,
// while it plays the sequences ahead of it. Only a hint: the addresses are never read, so one
// that has gone stale since (an object destroyed, a buffer grown) is safe to give.
struct alignas(64) CompletionAhead {
    static constexpr size_t kAddresses = 6;
    static constexpr size_t kObjects = 2;
    const uint8_t* line[kAddresses] = {};  // the first cache line of each span
    uint8_t lines[kAddresses] = {};        // and how many lines it covers
    // Objects the completion finds by id (a Ref it holds): their entries in the registry.
    uint32_t object[kObjects] = {};  // ObjectId::index, 0 for none
    // Adds the span of bytes from p on; ignored for null and once every entry is taken.
    void Add(const void* p, size_t bytes) {
        if (!p || !bytes) return;
        for (size_t i = 0; i < kAddresses; ++i) {
            if (line[i]) continue;
            const uintptr_t first = reinterpret_cast<uintptr_t>(p) >> 6;
            const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes - 1) >> 6;
            line[i] = reinterpret_cast<const uint8_t*>(first << 6);
            lines[i] = static_cast<uint8_t>(std::min<uintptr_t>(last - first + 1, 255));
            return;
        }
    }
    void AddObject(ObjectId id) {
        for (uint32_t& o : object)
            if (!o) {
                o = id.index;
                return;
            }
    }
};

// A sequence plays its members one after the other; it starts playing in the frame it is
// made. A member is a tween made just before (not yet played), a pause or a callback.
class SequenceHandle {
  public:
    SequenceHandle() = default;

    // The tween leaves the playing list and waits for its turn; its own start callback fires
    // when the sequence reaches it. A tween that has already played, or belongs to another
    // sequence, is refused with a warning.
    SequenceHandle Append(TweenHandle tween) const;
    SequenceHandle AppendInterval(float seconds) const;
    SequenceHandle AppendCallback(TweenCallback fn) const;
    SequenceHandle OnStart(TweenCallback fn) const;
    SequenceHandle OnComplete(TweenCallback fn) const;
    // The members yet to start make no turn (see TweenHandle::TurnOnStart).
    SequenceHandle StopTurns() const;
    // What the completion will read, asked for ahead of it (see CompletionAhead); replaces what
    // was given before.
    SequenceHandle PrefetchBeforeCompletion(const CompletionAhead& ahead) const;

    bool isActive() const;
    // Sum of the members' durations (endless members count once).
    float duration() const;
    // complete plays every remaining member to its end at once, with its callbacks, then
    // fires the sequence's completion.
    void Kill(bool complete = false) const;

  private:
    friend class TweenService;
    SequenceHandle(TweenService* s, SlotId id) : _service(s), _id(id) {}
    TweenService* _service = nullptr;
    SlotId _id;
};

namespace detail {
// Eight of the tween service's plain-lane tweens field by field, 224 bytes: a frame reads the
// lane as one stream, four or eight tweens to each load. Set when a tween joins; the rest is
// never read. No duration: a tween plays on in the lane while its progress stays below kEnd
// (below 1 by more than the rounding of 1/duration and of the product can make up, so its time
// is surely short of its duration); its last moments go the usual way. Where the targets' places
// are (each tween's, and the eight's together when they lie side by side) is kept beside.
struct alignas(32) TweenLaneGroup {
    static constexpr size_t kWidth = 8;
    static constexpr float kEnd = 1.0f - 1.0f / (1 << 20);
    static constexpr uintptr_t kRunDown = 1;  // a run of places backwards (they are 16-byte aligned)
    enum Field : uint8_t { kFromX, kFromY, kFromZ, kDeltaX, kDeltaY, kDeltaZ, kInvDuration, kFields };
    float field[kFields][kWidth];
};
}  // namespace detail

class TweenService : public EngineService {
  public:
    // Storage laid out before the first warning (the game's settings raise it at start).
    static constexpr int kDefaultTweenCapacity = 256;
    static constexpr int kDefaultSequenceCapacity = 64;

    explicit TweenService(Engine& engine);
    ~TweenService() override;
    TweenService(const TweenService&) = delete;
    TweenService& operator=(const TweenService&) = delete;

    void OnFrame(FramePhase phase) override;
    // Everything in the old scene is gone: drop every tween without calling anything.
    void OnSceneUnloaded() override;

    // ---- transform tweens (duration in seconds of game time; below 0 or NaN counts as 0)
    TweenHandle Move(TweenTarget target, Vec3 worldPosition, float duration);
    TweenHandle LocalMove(TweenTarget target, Vec3 localPosition, float duration);
    TweenHandle Scale(TweenTarget target, Vec3 localScale, float duration);
    // Turns the shortest way to the rotation given as Euler degrees.
    TweenHandle Rotate(TweenTarget target, Vec3 eulerDegrees, float duration);
    TweenHandle LocalRotate(TweenTarget target, Vec3 localEulerDegrees, float duration);
    // Turns so that forward points at a world point (as Transform::LookAt, world up kept up);
    // the turn is fixed from where the object stands when the tween starts.
    TweenHandle LookAt(TweenTarget target, Vec3 worldPoint, float duration);
    // Shakes swing back and forth about the value at the start and end exactly on it.
    // strength: the largest swing per axis (degrees for rotation, units for scale). vibrato:
    // swings per second. randomness: how far, in degrees of phase, a swing may stray from a
    // plain reversal of the one before (0: a regular back and forth, 180: anything). fadeOut:
    // the swings shrink toward the end.
    TweenHandle ShakeRotation(TweenTarget target, float duration, Vec3 strengthDegrees, int vibrato = 10,
                              float randomness = 90, bool fadeOut = true);
    TweenHandle ShakeScale(TweenTarget target, float duration, Vec3 strength, int vibrato = 10,
                           float randomness = 90, bool fadeOut = true);

    // ---- property tweens: any Vec2 value of a component, read and written through the two
    // functions (UI rect sizes use this through Tween::Size).
    using Vec2Getter = Vec2 (*)(Object*);
    using Vec2Setter = void (*)(Object*, Vec2);
    TweenHandle Vec2Property(Component* target, Vec2Getter get, Vec2Setter set, Vec2 end, float duration);

    SequenceHandle Sequence();

    // ---- control
    // Stops every tween and sequence that moves this object (its transform or its components'
    // properties). complete: as TweenHandle::Kill. Returns how many were stopped.
    int Kill(TweenTarget object, bool complete = false);
    // Stops everything at once without calling anything. Returns how many were stopped.
    int KillAll();
    // Pre-sizes the storage; going past it still works, with one warning.
    void SetCapacity(int tweens, int sequences);

    // Tweens alive (playing or waiting in a sequence) and sequences alive.
    int tweenCount() const;
    int sequenceCount() const;

  private:
    friend class TweenHandle;
    friend class SequenceHandle;
    friend struct TweenLaneProbe;  // tests: turns the lane off, counts what plays in it

    enum class Kind : uint8_t {
        Move,
        LocalMove,
        Scale,
        Rotate,
        LocalRotate,
        LookAt,
        ShakeRotation,
        ShakeScale,
        Vec2Property,
        Interval,  // sequence pause
        Call,      // sequence callback: fires its start callback and ends
    };
    enum Flags : uint8_t {
        kAlive = 1,
        kStarted = 2,
        kInSequence = 4,
        kFinished = 8,  // a member that has played; kept until its sequence ends
        kSnap = 16,
        kMixedTargets = 32,  // a sequence whose members move more than one object
        kHoldsMember = 64,   // a sequence whose record holds its current member (see SequenceRecord)
        kEnded = kFinished,  // a sequence that ended: the sweep hands its slot back (flags 0 after: a hole)
        kTurns = 128,        // in a tween's flags: a move that turns as it starts, for to.w seconds
        kAhead = 128,        // in a sequence's flags: it has a CompletionAhead in _sequenceAhead
    };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // A sequence member's place is in _members, not _tweens: its Slot::dense is tagged with this.
    static constexpr uint32_t kMemberIndex = 0x80000000u;

    // What the frame reads of each tween, 52 bytes, in start order; it changes only when the
    // tween starts or its options are set. What the frame writes (the time played) and what
    // only the full path reads sit in arrays of their own beside it, so the frame neither drags
    // cold fields through the cache nor writes back whole records. from/to hold a Vec3, a Vec2
    // or a quaternion (x, y, z, w) as the kind needs; a shake keeps its origin in from and its
    // strength in to; a move that turns as it starts keeps the turn's seconds in to.w until
    // then. A transform tween also keeps its target's entry in the TransformStore, so its common
    // frame writes the placement there without going through the object.
    struct Record {
        Vec4 from;
        Vec4 to;
        uint32_t node;            // TransformStore index of the target's transform (transform kinds)
        uint32_t nodeGeneration;  // and its generation: while it holds, the target exists
        float duration;           // never changes after it is made: invDuration goes with it
        float invDuration;        // the update multiplies: a division per tween is a visible cost
        Kind kind;
        Ease ease;
        uint8_t flags;
        uint8_t spare;  // 0 in _tweens; a sequence keeps its own flags there in the copy it holds
    };
    // The rest of what every tween has, under its handle, 24 bytes: a slot of the table is 32,
    // aligned, one line of the cache (the full path of a tween that starts, ends or is handed back
    // reads it, and those lie all over the table). It never moves while the tween lives. What only
    // some tweens have (callbacks, repeats, a shake's swings, a property's accessors) is in an
    // Extra of its own, made when first set.
    struct Slot {
        uint32_t dense = kNone;  // index in _tweens, or kMemberIndex | index in _members
        uint32_t next = 0;       // slot index of the next member of its sequence, 0 after the last
        ObjectId target;         // what it writes: a GameObject, or a component for property tweens
        uint32_t sequence = 0;   // slot index of the sequence holding it (alive while it is), or 0
        uint32_t extra = 0;      // index in _extras, 0 for none: entry 0 holds the defaults, never written
    };
    struct Extra {
        TweenCallback onStart;
        TweenCallback onComplete;
        int32_t loops = 1;  // plays left, this one included; -1 endless
        ObjectId object;    // the scene object it moves, where that is not its target (property tweens)
        // shakes
        uint32_t seed = 0;
        int32_t swings = 1;
        float randomness = 0;
        bool fadeOut = false;
        // property tweens
        Vec2Getter get = nullptr;
        Vec2Setter set = nullptr;
    };
    // What the frame reads of each sequence, one line of the cache, in start order. Members are
    // named by their slot index alone: a member's slot lives as long as its sequence does (both
    // end together), so only handles from outside need their generation checked.
    struct alignas(64) SequenceRecord {
        // While kHoldsMember is set: a copy of the current member's record, which the frame
        // plays in the sequence's own place (the sequences are read in order; the members'
        // records lie all over _tweens), its time played in _sequencePlayed. The copy is taken
        // when the full path leaves the member playing, and the time goes back to _elapsed
        // before the full path plays the member again or an option of the member changes:
        // nothing else reads a member's time or writes its record while it plays. Its spare
        // byte holds the sequence's own flags, held or not (flags()).
        Record member;
        uint32_t current;  // member slot index in _slots, 0 past the last
        // The one object the members move (unless kMixedTargets): while it exists no member's
        // target is gone, which spares the frame a walk over every member.
        ObjectId target;
        uint8_t& flags() { return member.spare; }
        uint8_t flags() const { return member.spare; }
        // Takes a copy of a member that plays on; the sequence's flags stay.
        void Hold(const Record& t) {
            const uint8_t own = member.spare;
            member = t;
            member.spare = own | kHoldsMember;
        }
    };
    static_assert(sizeof(SequenceRecord) == 64);
    // What only a sequence's start, end and growth read, in step with _sequences.
    struct SequenceLinks {
        uint32_t handle = 0;  // slot index in _sequenceSlots, 0 once the record is a hole
        uint32_t first = 0;   // member slot indices in _slots, 0 when empty
        uint32_t last = 0;
    };
    struct SequenceSlot {
        uint32_t dense = kNone;
        TweenCallback onStart;
        TweenCallback onComplete;
    };

    // The plain lane: position tweens in their steady state (a move of a root object or a move
    // in its parent's space, out-quad, no snapping, not in a sequence) also keep what their
    // frame reads in storage of their own, eight tweens field by field, at the same dense index
    // as _tweens. Their frames are worked out eight (or four) at a time and then written to
    // their targets' places in start order. A tween joins the lane after a full-path frame and
    // leaves it for the full path whenever anything about it changes (it ends, is killed or
    // completed, its options are set); while the transform store's link count stands still its
    // target cannot have gone or moved under a parent, so the lane checks the targets again
    // only when that count moves.
    // The lane's storage is one stream in start order (it grows between frames, in the sweep's
    // first step, and is never held across one); the sweep hands it up to kLaneBlock tweens at a
    // time.
    static constexpr size_t kLaneBlock = 4096;
    struct Lane {
        using Group = detail::TweenLaneGroup;
        using Field = Group::Field;
        static constexpr size_t kWidth = Group::kWidth;
        std::vector<uint8_t> on;  // 1: plays in the lane; runs in step with _tweens at each sweep
        std::vector<Group> groups;
        // Where a group's eight targets' places follow one another in the store, in the group's
        // order or the other way round (a crowd made and started together, in entries handed back
        // and taken again), the address of the lowest, kRunDown set if backwards; else 0. The
        // eight are then read and written as one run, and their own places are not read.
        std::vector<uintptr_t> run;
        std::vector<detail::TransformPlace*>
            place;  // each tween's target place (the store's blocks never move)
        Group& group(size_t i) { return groups[i / kWidth]; }
        // Sets the target place of entry i; its group's run follows.
        void SetPlace(size_t i, detail::TransformPlace* p);
        void Settle(size_t group);  // works out the group's run from its places
        void Reserve(size_t n);     // storage for n entries
        void Fit(size_t n);         // holds n entries, those beyond the old count off
        void Move(size_t to, size_t from);
        void Leave(size_t index) {
            if (index < on.size()) on[index] = 0;
        }
        static bool Wide();  // the machine has the registers to play eight at a time
    };

    static constexpr bool HasTarget(Kind k) { return k < Kind::Interval; }

    TweenHandle Create(Kind kind, ObjectId target, ObjectId object, Vec4 to, float duration);
    void SetUpShake(const TweenHandle& h, float duration, int vibrato, float randomness, bool fadeOut);
    Record* Find(SlotId tween);
    SequenceRecord* FindSequence(SlotId sequence);
    void FreeSlot(SlotId tween);
    // A tween's extra to read (the defaults when it has none), and to write (made if need be).
    const Extra& ExtraOf(const Slot& s) const { return _extras[s.extra]; }
    Extra& MakeExtra(Slot& s);
    // Lets go of a tween's extra once it holds nothing (a leg's start callback, just fired), while
    // it is at hand: the tween's end and its handing back then read no extra.
    void DropEmptyExtra(uint32_t index);
    // The scene object a tween moves (for Kill).
    ObjectId ObjectOf(const Slot& s) const {
        return s.extra && _extras[s.extra].object ? _extras[s.extra].object : s.target;
    }
    void FreeSequenceSlot(SlotId sequence);

    // A tween's record, time played and handle by its place, in _tweens or (tagged) in _members.
    Record& RecordAt(uint32_t i) { return i & kMemberIndex ? _members[i & ~kMemberIndex] : _tweens[i]; }
    const Record& RecordAt(uint32_t i) const {
        return i & kMemberIndex ? _members[i & ~kMemberIndex] : _tweens[i];
    }
    float& PlayedAt(uint32_t i) { return i & kMemberIndex ? _memberPlayed[i & ~kMemberIndex] : _elapsed[i]; }
    SlotId HandleAt(uint32_t i) const {
        return i & kMemberIndex ? _memberHandle[i & ~kMemberIndex] : _handle[i];
    }
    // Moves a tween that has not played from _tweens into _members (it joins a sequence); returns
    // its new place.
    uint32_t MakeMember(uint32_t index);
    // Hands a member's place back (its sequence has ended); its slot is the caller's to free.
    void FreeMember(uint32_t index);

    // The frame's pass over each array: plays every entry (when advance is set) and hands the
    // slots of the ended ones back. Ended tweens leave holes that are squeezed out once they are
    // a good share of the array, so records (and the places sequences remember) seldom move.
    void Sweep(float dt, bool advance);
    // Asks the caches for what the full path reads of a tween (its record, its time, its handle)
    // ahead of its turn. Any index may be given. Always inline, as SlotMap::Prefetch.
    [[gnu::always_inline]] void PrefetchTween(uint32_t index) const {
        const bool member = index & kMemberIndex;
        const uint32_t i = index & ~kMemberIndex;
        if (i >= (member ? _members.size() : _tweens.size())) return;
        const char* record = reinterpret_cast<const char*>((member ? _members.data() : _tweens.data()) + i);
        __builtin_prefetch(record, 1);
        __builtin_prefetch(record + sizeof(Record) - 1, 1);
        __builtin_prefetch((member ? _memberPlayed.data() : _elapsed.data()) + i, 1);
        __builtin_prefetch((member ? _memberHandle.data() : _handle.data()) + i, 1);
    }
    // The same for a tween's extra, which its start, its end and its handing back read.
    [[gnu::always_inline]] void PrefetchExtra(const Slot& s) const {
        if (!s.extra || s.extra >= _extras.size()) return;
        const char* extra = reinterpret_cast<const char*>(_extras.data() + s.extra);
        __builtin_prefetch(extra, 1);
        __builtin_prefetch(extra + sizeof(Extra) - 1, 1);
    }
    // The same for what a sequence's completion reads (given by its CompletionAhead).
    [[gnu::always_inline]] static void PrefetchCompletion(const CompletionAhead& ahead) {
        for (size_t i = 0; i < CompletionAhead::kAddresses; ++i)
            for (size_t l = 0; l < ahead.lines[i]; ++l) __builtin_prefetch(ahead.line[i] + 64 * l);
        for (uint32_t object : ahead.object)
            if (object) detail::g_objectRegistry.Prefetch(object);
    }
    void Compact();
    // The common frame of a playing position or scale tween, inline; false (and nothing done)
    // when the frame needs the full path of Advance.
    bool PlayFast(detail::TransformStore& store, const Record& t, float& elapsed, float dt, uint8_t skip);
    // Plays the lane's tweens from `first` up to `end` (within one block) for as long as they
    // stay in their steady state; returns where it stopped (that tween, if any, takes the usual
    // path).
    size_t PlayLane(detail::TransformStore& store, size_t first, size_t end, float dt);
    // A tween that fits the lane after a full-path frame joins it (on 2) and has its fields
    // filled in at the end of the sweep (on 1), here.
    void FillLane(detail::TransformStore& store, size_t first, size_t end);
    // Takes out of the lane those whose target is gone or now hangs under a parent.
    void CheckLane(detail::TransformStore& store, size_t first, size_t end);
    // As Sweep for sequences: plays the first `playable` only (those made before the pass).
    void SweepSequences(float dt, bool advance, size_t playable);
    void CompactSequences();
    void AdvanceSequence(uint32_t index, float dt);
    // Plays one tween for dt seconds. Returns the time left over when it ended in this step,
    // or a negative value while it goes on or once it was stopped or dropped.
    float Advance(uint32_t index, float dt);
    // Whether its target is gone. A transform tween asks its entry in the store (an object lets
    // go of its id only after its transform has let go of the entry, and no code of the game runs
    // between the two), so the frame never reads the object's registry entry; a property tween
    // resolves its component, into o.
    bool TargetGone(uint32_t index, Object*& o) const;
    void Capture(uint32_t index, Object* o);
    // A move that turns as it starts makes its look-at, and is a plain move from then on.
    void StartTurn(uint32_t index);
    void Apply(uint32_t index, Object* o, float eased);
    void ApplyEnd(uint32_t index, Object* o);
    Vec3 ShakeOffset(uint32_t index, float progress) const;
    void Finish(uint32_t index);  // marks it ended and fires its completion
    // Marks it ended without calling anything; the sweep hands its slot back.
    void Drop(uint32_t index) {
        RecordAt(index).flags &= static_cast<uint8_t>(~kAlive);
        if (!(index & kMemberIndex)) _idle[index] = 0;
    }
    void CompleteTween(uint32_t index);
    void KillTween(uint32_t index, bool complete);
    void KillSequence(SlotId sequence, bool complete);
    void DropSequence(SlotId sequence);  // ends it and its members without calling anything
    void EndSequence(SlotId sequence);   // ends it and fires its completion
    bool SequenceTargetGone(uint32_t index) const;
    // Hands the time of a member held in its sequence's record back to _elapsed and lets go
    // of the copy: the full path plays it from its own record.
    void ReleaseMember(uint32_t index);
    // Its ease or snapping changed: it leaves the lane, and if it is a member its sequence lets
    // go of its copy; the full path plays its next frame.
    void OptionChanged(SlotId tween);
    // Fires a stored callback safely: moved out first, since the callback may end the very
    // tween that holds it or grow the slot table.
    static void Fire(TweenCallback& stored);

    void AppendMember(SlotId sequence, SlotId tween);
    void SetCompletionAhead(SlotId sequence, const CompletionAhead& ahead);
    float SequenceDuration(SlotId sequence);
    void WarnIfOverCapacity();

    Engine& _engine;
    // The tweens that play by themselves, in start order, with holes (flags 0, null handle) until
    // compacted; the arrays run in step.
    LargePageVector<Record> _tweens;
    LargePageVector<float> _elapsed;  // seconds played of the current loop
    LargePageVector<SlotId> _handle;
    // 1 where the sweep has nothing to do: a hole already handed back. The sweep reads these
    // bytes, eight at a time, instead of the records.
    std::vector<uint8_t> _idle;
    // When each was made (a count of the tweens made before it): Kill goes through the tweens
    // and the members together in that order.
    std::vector<uint64_t> _made;
    size_t _holes = 0;
    // Sequence members, out of the way of the sweep, which would otherwise step over a crowd of
    // them to reach the few tweens that play by themselves. Their sequences play them; a member's
    // place is handed back when its sequence ends and taken again by the next, in no order.
    LargePageVector<Record> _members;  // flags 0 where free
    LargePageVector<float> _memberPlayed;
    LargePageVector<SlotId> _memberHandle;
    std::vector<uint64_t> _memberMade;
    std::vector<uint32_t> _freeMembers;
    uint64_t _madeCount = 0;
    Lane _lane;
    uint32_t _laneLinks = 0;         // the store's link count when the whole lane was last checked
    bool _laneOff = false;           // no tween joins the lane: every frame takes the usual path
    bool _laneWide = false;          // the lane plays eight at a time (the machine has the registers for it)
    SlotMap<Slot, 32> _slots;        // handle -> the tween's place in _tweens and what the frame never reads
    LargePageVector<Extra> _extras;  // [0]: the defaults, read for a tween without an extra
    std::vector<uint32_t> _freeExtras;
    LargePageVector<SequenceRecord> _sequences;     // with holes (flags 0) until compacted
    LargePageVector<SequenceLinks> _sequenceLinks;  // in step with _sequences (handle 0 for a hole)
    // The time played of each sequence's member held in its record, in step with _sequences:
    // the frame writes this small array, not the records.
    LargePageVector<float> _sequencePlayed;
    size_t _sequenceHoles = 0;
    SlotMap<SequenceSlot> _sequenceSlots;
    // What the completions of sequences marked kAhead read, by the sequence's slot index (a
    // slot stays the sequence's for its life): apart from the slots, so that only the sweep's
    // look-ahead at a completion reads it.
    std::vector<CompletionAhead> _sequenceAhead;
    size_t _tweenCapacity = kDefaultTweenCapacity;
    size_t _sequenceCapacity = kDefaultSequenceCapacity;
    bool _warnedTweens = false;
    bool _warnedSequences = false;
    bool _updating = false;  // inside the tween phase: slots are handed back by its sweep only
    uint32_t _shakeSeed = 0x9E3779B9u;
    // The transform entry of the object last tweened (made, started or let go of with its
    // sequence): a callback that tweens the object its own tween moves (a leg's turn, a trip's
    // next legs) then finds the entry without reading the object, which lies all over memory.
    // An id names one object for all its life, and its transform keeps its entry as long.
    struct Recent {
        ObjectId target;
        uint32_t node = 0;
        uint32_t generation = 0;
    } _recent;
    void Remember(ObjectId target, uint32_t node, uint32_t generation) {
        _recent.target = target;
        _recent.node = node;
        _recent.generation = generation;
    }
};

}  // namespace hive
