#include "platform/tween/tween_service.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "platform/tween/tween_frame.h"

// The service itself: its storage, making tweens, stopping them, and the frame's pass over the
// tweens. The handles are in tween_handle.cpp, a tween's full frame in tween_apply.cpp, the plain
// lane in tween_lane.cpp and sequences in tween_sequence.cpp.

namespace hive {

namespace {

float CleanDuration(float seconds) {
    return seconds > 0 ? seconds : 0;
}  // NaN too

}  // namespace

// ---------------------------------------------------------------- service

TweenService::TweenService(Engine& engine) : _engine(engine), _laneWide(Lane::Wide()), _extras(1) {
    static_assert(sizeof(Slot) == 24);
    SetCapacity(kDefaultTweenCapacity, kDefaultSequenceCapacity);
}

TweenService::~TweenService() = default;

void TweenService::SetCapacity(int tweens, int sequences) {
    _tweenCapacity = static_cast<size_t>(std::max(0, tweens));
    _sequenceCapacity = static_cast<size_t>(std::max(0, sequences));
    _tweens.reserve(_tweenCapacity);
    _elapsed.reserve(_tweenCapacity);
    _handle.reserve(_tweenCapacity);
    _idle.reserve(_tweenCapacity);
    _made.reserve(_tweenCapacity);
    _members.reserve(_tweenCapacity);
    _memberPlayed.reserve(_tweenCapacity);
    _memberHandle.reserve(_tweenCapacity);
    _memberMade.reserve(_tweenCapacity);
    _freeMembers.reserve(_tweenCapacity);
    _lane.Reserve(_tweenCapacity);
    _slots.Reserve(_tweenCapacity);
    _extras.reserve(_tweenCapacity + 1);
    _freeExtras.reserve(_tweenCapacity);
    _sequences.reserve(_sequenceCapacity);
    _sequencePlayed.reserve(_sequenceCapacity);
    _sequenceLinks.reserve(_sequenceCapacity);
    _sequenceSlots.Reserve(_sequenceCapacity);
    _sequenceAhead.reserve(_sequenceCapacity + 1);
}

void TweenService::WarnIfOverCapacity() {
    if (!_warnedTweens && _slots.size() > _tweenCapacity) {
        _warnedTweens = true;
        Log::Warn(
            Str("tweens: more than ", _tweenCapacity, " at once; storage grows past the capacity setting"));
    }
    if (!_warnedSequences && _sequenceSlots.size() > _sequenceCapacity) {
        _warnedSequences = true;
        Log::Warn(Str("tweens: more than ", _sequenceCapacity,
                      " sequences at once; storage grows past the capacity setting"));
    }
}

void TweenService::OnFrame(FramePhase phase) {
    if (phase != FramePhase::Tweens) return;
    const float dt = _engine.time().deltaTime();
    _updating = true;
    // Sequences made by tween callbacks in this pass wait for the next frame, as tweens do.
    const size_t sequences = _sequences.size();
    Sweep(dt, true);
    SweepSequences(dt, true, sequences);
    _updating = false;
}

void TweenService::OnSceneUnloaded() {
    KillAll();
}

TweenHandle TweenService::Create(Kind kind, ObjectId target, ObjectId object, Vec4 to, float duration) {
    if (HasTarget(kind) && !Object::Resolve(target)) return {};
    const SlotId id = _slots.Insert();
    // Tweens are made one at a time all through the frame (a leg's turn, a trip's members): the
    // slot the next one reuses is asked for now, to be at hand by then.
    _slots.PrefetchNextInsert();
    Slot& s = *_slots.Get(id);
    s.dense = static_cast<uint32_t>(_tweens.size());
    s.target = target;
    if (!(object == target)) MakeExtra(s).object = object;
    Record r;
    r.from = Vec4(0);
    r.to = to;
    r.node = detail::kNoTransform;
    r.nodeGeneration = 0;
    if (kind < Kind::Vec2Property) {
        if (target == _recent.target) {
            r.node = _recent.node;
            r.nodeGeneration = _recent.generation;
        } else if (Object* o = Object::Resolve(target)) {
            const Transform& tr = static_cast<GameObject*>(o)->transform();
            r.node = tr.storeIndex();
            r.nodeGeneration = tr.storeGeneration();
            Remember(target, r.node, r.nodeGeneration);
        }
    }
    r.duration = CleanDuration(duration);
    r.invDuration = r.duration > 0 ? 1.0f / r.duration : 0.0f;
    r.kind = kind;
    r.ease = kDefaultEase;
    r.flags = kAlive;
    r.spare = 0;
    _tweens.push_back(r);
    _elapsed.push_back(0);
    _handle.push_back(id);
    _idle.push_back(0);
    _made.push_back(_madeCount++);
    WarnIfOverCapacity();
    return TweenHandle(this, id);
}

void TweenService::Fire(TweenCallback& stored) {
    if (!stored) return;
    TweenCallback fn = std::move(stored);
    stored = nullptr;
    fn();
}

// ---------------------------------------------------------------- making tweens

TweenHandle TweenService::Move(TweenTarget target, Vec3 worldPosition, float duration) {
    return Create(Kind::Move, target.id, target.id, Vec4(worldPosition, 0), duration);
}
TweenHandle TweenService::LocalMove(TweenTarget target, Vec3 localPosition, float duration) {
    return Create(Kind::LocalMove, target.id, target.id, Vec4(localPosition, 0), duration);
}
TweenHandle TweenService::Scale(TweenTarget target, Vec3 localScale, float duration) {
    return Create(Kind::Scale, target.id, target.id, Vec4(localScale, 0), duration);
}
TweenHandle TweenService::Rotate(TweenTarget target, Vec3 eulerDegrees, float duration) {
    return Create(Kind::Rotate, target.id, target.id, FromQuat(QuatFromEuler(eulerDegrees)), duration);
}
TweenHandle TweenService::LocalRotate(TweenTarget target, Vec3 localEulerDegrees, float duration) {
    return Create(Kind::LocalRotate, target.id, target.id, FromQuat(QuatFromEuler(localEulerDegrees)),
                  duration);
}
TweenHandle TweenService::LookAt(TweenTarget target, Vec3 worldPoint, float duration) {
    return Create(Kind::LookAt, target.id, target.id, Vec4(worldPoint, 0), duration);
}

TweenHandle TweenService::ShakeRotation(TweenTarget target, float duration, Vec3 strengthDegrees, int vibrato,
                                        float randomness, bool fadeOut) {
    TweenHandle h = Create(Kind::ShakeRotation, target.id, target.id, Vec4(strengthDegrees, 0), duration);
    SetUpShake(h, duration, vibrato, randomness, fadeOut);
    return h;
}

TweenHandle TweenService::ShakeScale(TweenTarget target, float duration, Vec3 strength, int vibrato,
                                     float randomness, bool fadeOut) {
    TweenHandle h = Create(Kind::ShakeScale, target.id, target.id, Vec4(strength, 0), duration);
    SetUpShake(h, duration, vibrato, randomness, fadeOut);
    return h;
}

void TweenService::SetUpShake(const TweenHandle& h, float duration, int vibrato, float randomness,
                              bool fadeOut) {
    if (!Find(h._id)) return;
    Extra& s = MakeExtra(*_slots.Get(h._id));
    // Each shake its own seed, from a sequence of our own: the game's random draws stay as they were.
    _shakeSeed = _shakeSeed * 747796405u + 2891336453u;
    s.seed = _shakeSeed;
    s.swings =
        std::max(1, TruncToInt(static_cast<float>(std::max(0, vibrato)) * CleanDuration(duration) + 0.5f));
    s.randomness = std::clamp(randomness > 0 ? randomness : 0.0f, 0.0f, 180.0f);
    s.fadeOut = fadeOut;
}

TweenHandle TweenService::Vec2Property(Component* target, Vec2Getter get, Vec2Setter set, Vec2 end,
                                       float duration) {
    if (!target || !get || !set) return {};
    TweenHandle h =
        Create(Kind::Vec2Property, target->id(), target->gameObject().id(), Vec4(end, 0, 0), duration);
    if (Find(h._id)) {
        Extra& s = MakeExtra(*_slots.Get(h._id));
        s.get = get;
        s.set = set;
    }
    return h;
}

// ---------------------------------------------------------------- control

uint32_t TweenService::MakeMember(uint32_t index) {
    uint32_t m;
    if (_freeMembers.empty()) {
        m = static_cast<uint32_t>(_members.size());
        _members.emplace_back();
        _memberPlayed.push_back(0);
        _memberHandle.emplace_back();
        _memberMade.push_back(0);
    } else {
        m = _freeMembers.back();
        _freeMembers.pop_back();
    }
    _members[m] = _tweens[index];
    _memberPlayed[m] = _elapsed[index];
    _memberHandle[m] = _handle[index];
    _memberMade[m] = _made[index];
    _lane.Leave(index);
    if (index + 1 == _tweens.size() && index >= _lane.on.size()) {
        // Made just now, since the last sweep began: nothing has seen its place yet.
        _tweens.pop_back();
        _elapsed.pop_back();
        _handle.pop_back();
        _idle.pop_back();
        _made.pop_back();
    } else {
        _tweens[index].flags = 0;
        _handle[index] = {};
        _idle[index] = 1;
        ++_holes;
    }
    return kMemberIndex | m;
}

void TweenService::FreeMember(uint32_t index) {
    const uint32_t m = index & ~kMemberIndex;
    _members[m].flags = 0;
    _memberHandle[m] = {};
    _freeMembers.push_back(m);
    // The trip its sequence's completion makes next takes this place again: the rest of it (its
    // end read only part of the record) is asked for now.
    __builtin_prefetch(&_members[m], 1);
    __builtin_prefetch(&_memberPlayed[m], 1);
    __builtin_prefetch(&_memberMade[m], 1);
}

void TweenService::KillTween(uint32_t index, bool complete) {
    _lane.Leave(index);
    Record& t = RecordAt(index);
    if (!(t.flags & kAlive)) return;
    if (t.flags & kInSequence) {
        // A live member's sequence is alive: its slot index alone names it.
        KillSequence(_sequenceSlots.IdAt(_slots.Get(HandleAt(index))->sequence), complete);
    } else if (complete) {
        CompleteTween(index);
    } else {
        Drop(index);
    }
}

int TweenService::Kill(TweenTarget object, bool complete) {
    if (!object.id) return 0;
    // The object's tweens and members in the order they were made, found first: tweens made by
    // the callbacks below are not this call's business. Each is looked at again when its turn
    // comes, as an earlier one's callbacks may have ended or finished it.
    std::vector<std::pair<uint64_t, SlotId>> found;
    for (size_t i = 0; i < _tweens.size(); ++i) {
        if ((_tweens[i].flags & kAlive) && ObjectOf(*_slots.Get(_handle[i])) == object.id)
            found.emplace_back(_made[i], _handle[i]);
    }
    for (size_t i = 0; i < _members.size(); ++i) {
        if ((_members[i].flags & kAlive) && ObjectOf(*_slots.Get(_memberHandle[i])) == object.id)
            found.emplace_back(_memberMade[i], _memberHandle[i]);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    int count = 0;
    for (const auto& [made, id] : found) {
        const Record* t = Find(id);
        if (!t || ((t->flags & kFinished) && !(t->flags & kInSequence))) continue;
        ++count;
        KillTween(_slots.Get(id)->dense, complete);
    }
    return count;
}

int TweenService::KillAll() {
    int count = 0;
    for (Record& t : _tweens) {
        if (!(t.flags & kAlive)) continue;
        if (!(t.flags & kInSequence)) ++count;
        t.flags &= static_cast<uint8_t>(~kAlive);
    }
    std::fill(_lane.on.begin(), _lane.on.end(), uint8_t{0});
    std::fill(_idle.begin(), _idle.end(), uint8_t{0});
    for (SequenceRecord& s : _sequences) {
        if (!(s.flags() & kAlive)) continue;
        ++count;
        s.flags() = static_cast<uint8_t>((s.flags() & ~kAlive) | kEnded);
    }
    // The members' slots are handed back here (no sweep passes over them). Letting go of a
    // callback may call back into the service: the members marked first are the ones handed back.
    for (Record& t : _members) t.flags &= static_cast<uint8_t>(~kAlive);
    for (size_t i = 0, n = _members.size(); i < n; ++i) {
        if (_members[i].flags & kAlive) continue;
        const SlotId handle = _memberHandle[i];
        if (!handle) continue;
        FreeMember(kMemberIndex | static_cast<uint32_t>(i));
        FreeSlot(handle);
    }
    // Outside the frame the slots can be handed back at once; inside it the sweep under way does it.
    if (!_updating) {
        Sweep(0, false);
        SweepSequences(0, false, 0);
    }
    return count;
}

int TweenService::tweenCount() const {
    int n = 0;
    for (const Record& t : _tweens) n += (t.flags & kAlive) && !(t.flags & kFinished) ? 1 : 0;
    for (const Record& t : _members) n += (t.flags & kAlive) && !(t.flags & kFinished) ? 1 : 0;
    return n;
}

int TweenService::sequenceCount() const {
    int n = 0;
    for (const SequenceRecord& s : _sequences) n += (s.flags() & kAlive) ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- the frame

// The first index from r on (below n) whose idle byte is 0, or n: eight bytes to a load.
static size_t NextBusy(const uint8_t* idle, size_t r, size_t n) {
    if constexpr (std::endian::native == std::endian::little) {
        for (; r + 8 <= n; r += 8) {
            uint64_t eight;
            std::memcpy(&eight, idle + r, sizeof eight);
            const uint64_t busy = ~eight & 0x0101010101010101ull;
            if (busy) return r + static_cast<size_t>(std::countr_zero(busy) / 8);
        }
    }
    while (r < n && idle[r]) ++r;
    return r;
}

static constexpr size_t kTweensAhead = 16;

void TweenService::Sweep(float dt, bool advance) {
    // One pass: play each tween and hand back the slots of those that ended. Nothing moves
    // meanwhile, so anything that scans the array from a callback sees every record in place.
    // The common frames run in a tight loop over the arrays as they stand, the lane's a block
    // at a time; it leaves off at the first tween that needs more (a callback may grow the
    // arrays) and takes up again after.
    detail::TransformStore& store = detail::TransformStore::Get();
    const size_t n = advance ? _tweens.size() : 0;
    _lane.Fit(_tweens.size());
    if (store.linkChanges() != _laneLinks) {
        CheckLane(store, 0, _lane.on.size());
        _laneLinks = store.linkChanges();
    }
    size_t r = 0;
    size_t block = kLaneBlock;                 // shrinks where lane tweens come mixed with others
    size_t joinFirst = SIZE_MAX, joinEnd = 0;  // where tweens joined the lane in this sweep
    // The targets of the tweens a few busy places ahead are asked for before their turn: they
    // lie all over the transform store. It takes two steps, as the busy tweens lie far apart
    // among the holes of those that ended: first their records, kTweensAhead busy places further
    // on, then, once those have come, what the records name. far and ahead: where the next of
    // each is looked for.
    size_t ahead = 0, far = 0;
    bool primed = false;
    for (;;) {
        const Record* tweens = _tweens.data();
        float* elapsed = _elapsed.data();
        const uint8_t* on = _lane.on.data();
        const uint8_t* idle = _idle.data();
        const auto askAhead = [&] {
            far = NextBusy(idle, std::max(far, ahead), n);
            if (far < n) {
                const char* record = reinterpret_cast<const char*>(tweens + far);
                __builtin_prefetch(record);
                __builtin_prefetch(record + sizeof(Record) - 1);
                __builtin_prefetch(elapsed + far, 1);
                __builtin_prefetch(_handle.data() + far);
                ++far;
            }
            ahead = NextBusy(idle, ahead, n);
            if (ahead >= n) return;
            const Record& a = tweens[ahead];
            store.PrefetchTurn(a.node);
            // One that ended or ends now takes the full path, which reads its slot.
            if ((a.flags & (kAlive | kStarted)) != (kAlive | kStarted) || !(elapsed[ahead] + dt < a.duration))
                _slots.Prefetch(_handle[ahead].index);
            ++ahead;
        };
        while (r < n) {
            if (idle[r]) {
                r = NextBusy(idle, r + 1, n);
                continue;
            }
            if (on[r]) {
                const size_t end = std::min({n, r + block, (r / kLaneBlock + 1) * kLaneBlock});
                // A callback earlier in this pass freed or moved a transform: this block's
                // targets are checked before it plays (the whole lane is, next frame).
                if (store.linkChanges() != _laneLinks) [[unlikely]]
                    CheckLane(store, r, end);
                const size_t k = PlayLane(store, r, end, dt);
                block = k == end ? std::min(kLaneBlock, block * 2) : std::max<size_t>(16, block / 2);
                if (k > r) {
                    r = k;
                    continue;
                }
            }
            // The lane reads its own storage in order: only the others ask ahead, from the first
            // of them on.
            if (!primed) {
                far = ahead = r + 1;
                for (size_t k = 0; k < kTweensAhead; ++k) {
                    far = NextBusy(idle, far, n);
                    if (far < n) ++far;
                }
                for (size_t k = 0; k < kTweensAhead; ++k) askAhead();
                primed = true;
            }
            if (ahead <= r) ahead = r + 1;
            askAhead();
            if (!PlayFast(store, tweens[r], elapsed[r], dt, kInSequence)) break;
            ++r;
        }
        if (r >= _tweens.size()) break;
        _lane.Leave(r);
        if (r < n && (_tweens[r].flags & (kAlive | kInSequence)) == kAlive) {
            Advance(static_cast<uint32_t>(r), dt);
            // A position tween that plays on joins the lane; its fields are filled in at the
            // end of the sweep, all together (written among all a first frame writes, the
            // lane's many arrays cost a tween several times as much).
            const Record& t = _tweens[r];
            if ((t.flags & (kAlive | kStarted | kSnap | kFinished | kInSequence)) == (kAlive | kStarted) &&
                t.ease == Ease::OutQuad && (t.kind == Kind::Move || t.kind == Kind::LocalMove) && !_laneOff) {
                _lane.on[r] = 2;
                joinFirst = std::min(joinFirst, r);
                joinEnd = r + 1;
            }
        }
        if (!(_tweens[r].flags & kAlive) && _handle[r]) {
            const SlotId handle = _handle[r];
            _tweens[r].flags = 0;
            _handle[r] = {};
            _idle[r] = 1;
            ++_holes;
            FreeSlot(handle);
        }
        ++r;
    }
    if (joinEnd > 0) FillLane(store, joinFirst, joinEnd);
    if (_holes > 0 && (_holes == _tweens.size() || (_holes >= 64 && _holes * 4 >= _tweens.size()))) Compact();
}

static constexpr size_t kSlotsAhead = 16;

void TweenService::Compact() {
    // Survivors keep their start order; their slots learn the new places. Sequences find their
    // current member's new place through its slot the next time they look.
    const size_t lane = _lane.on.size();  // tweens made since the sweep began are not in it yet
    size_t w = 0;
    for (size_t r = 0; r < _tweens.size(); ++r) {
        // The survivors' slots lie all over the table: theirs are asked for a few places ahead.
        if (r + kSlotsAhead < _tweens.size() && _handle[r + kSlotsAhead])
            _slots.Prefetch(_handle[r + kSlotsAhead].index);
        if (!_handle[r]) continue;
        if (w != r) {
            _tweens[w] = _tweens[r];
            _elapsed[w] = _elapsed[r];
            _handle[w] = _handle[r];
            _idle[w] = _idle[r];
            _made[w] = _made[r];
            _slots.Get(_handle[w])->dense = static_cast<uint32_t>(w);
            if (r < lane) {
                _lane.Move(w, r);
            } else {
                _lane.Leave(w);
            }
        }
        ++w;
    }
    _tweens.resize(w);
    _elapsed.resize(w);
    _handle.resize(w);
    _idle.resize(w);
    _made.resize(w);
    _lane.on.resize(std::min(lane, w));
    _holes = 0;
}

}  // namespace hive
