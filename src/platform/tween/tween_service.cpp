#include "platform/tween/tween_service.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The lane's wide path, chosen when the program starts on a machine that has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define HIVE_LANE_WIDE 1
#include <immintrin.h>
#endif

#include "platform/math.h"
#include "platform/tween/ease_curves.h"

namespace hive {

namespace {

bool LaneWide();  // the frame, below

Vec4 FromQuat(const Quat& q) {
    return Vec4(q.x, q.y, q.z, q.w);
}
Quat ToQuat(const Vec4& v) {
    Quat q;
    q.x = v.x;
    q.y = v.y;
    q.z = v.z;
    q.w = v.w;
    return q;
}
// from + (to - from) * e on all lanes at once, handed back through one wide store. The
// transform setters read x and y with one 8-byte load; three separate 4-byte stores in front
// of it cannot be forwarded to that load and stall it, which was a third of a tween's time.
typedef float Lanes __attribute__((vector_size(16)));
Vec3 Lerp3(const Vec4& from, const Vec4& to, float e) {
    Lanes a, b;
    std::memcpy(&a, &from, sizeof a);
    std::memcpy(&b, &to, sizeof b);
    const Lanes v = a + (b - a) * e;
    Vec3 out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

Vec3 Snap(Vec3 v) {
    return Vec3(std::round(v.x), std::round(v.y), std::round(v.z));
}
Vec2 Snap(Vec2 v) {
    return Vec2(std::round(v.x), std::round(v.y));
}

// A well-mixed number in [0, 1) from a shake's seed, a swing and an axis: shakes need no state
// beyond their seed, whatever frame they are looked at.
float Hash01(uint32_t seed, uint32_t swing, uint32_t axis) {
    uint32_t h = seed ^ (swing * 0x9E3779B1u) ^ (axis * 0x85EBCA77u);
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}

float CleanDuration(float seconds) {
    return seconds > 0 ? seconds : 0;
}  // NaN too

}  // namespace

// ---------------------------------------------------------------- handles

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (auto* r = _service ? _service->Find(_id) : nullptr) {
        r->ease = ease;
        _service->OptionChanged(_id);
    }
    return *this;
}

TweenHandle TweenHandle::SetLoops(int loops) const {
    if (_service && _service->Find(_id))
        _service->_slots.Get(_id)->loops = loops < 0 ? -1 : std::max(1, loops);
    return *this;
}

TweenHandle TweenHandle::SetSnapping(bool snap) const {
    if (auto* r = _service ? _service->Find(_id) : nullptr) {
        r->flags =
            static_cast<uint8_t>(snap ? (r->flags | TweenService::kSnap) : (r->flags & ~TweenService::kSnap));
        _service->OptionChanged(_id);
    }
    return *this;
}

TweenHandle TweenHandle::OnStart(TweenCallback fn) const {
    if (_service && _service->Find(_id)) _service->_slots.Get(_id)->onStart = std::move(fn);
    return *this;
}

TweenHandle TweenHandle::OnComplete(TweenCallback fn) const {
    if (_service && _service->Find(_id)) _service->_slots.Get(_id)->onComplete = std::move(fn);
    return *this;
}

bool TweenHandle::isActive() const {
    const auto* r = _service ? _service->Find(_id) : nullptr;
    return r && !(r->flags & TweenService::kFinished);
}

void TweenHandle::Kill(bool complete) const {
    if (!_service || !_service->Find(_id)) return;
    _service->KillTween(_service->_slots.Get(_id)->dense, complete);
}

SequenceHandle SequenceHandle::Append(TweenHandle tween) const {
    if (_service) _service->AppendMember(_id, tween._service == _service ? tween._id : SlotId{});
    return *this;
}

SequenceHandle SequenceHandle::AppendInterval(float seconds) const {
    if (_service && _service->FindSequence(_id)) {
        TweenHandle pause = _service->Create(TweenService::Kind::Interval, {}, {}, Vec4(0), seconds);
        _service->AppendMember(_id, pause._id);
    }
    return *this;
}

SequenceHandle SequenceHandle::AppendCallback(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id)) {
        TweenHandle call =
            _service->Create(TweenService::Kind::Call, {}, {}, Vec4(0), 0).OnStart(std::move(fn));
        _service->AppendMember(_id, call._id);
    }
    return *this;
}

SequenceHandle SequenceHandle::OnStart(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id)) _service->_sequenceSlots.Get(_id)->onStart = std::move(fn);
    return *this;
}

SequenceHandle SequenceHandle::OnComplete(TweenCallback fn) const {
    if (_service && _service->FindSequence(_id))
        _service->_sequenceSlots.Get(_id)->onComplete = std::move(fn);
    return *this;
}

bool SequenceHandle::isActive() const {
    return _service && _service->FindSequence(_id);
}

float SequenceHandle::duration() const {
    return _service ? _service->SequenceDuration(_id) : 0.0f;
}

void SequenceHandle::Kill(bool complete) const {
    if (_service && _service->FindSequence(_id)) _service->KillSequence(_id, complete);
}

// ---------------------------------------------------------------- service

TweenService::TweenService(Engine& engine) : _engine(engine), _laneWide(LaneWide()) {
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
    _lane.Reserve(_tweenCapacity);
    _slots.Reserve(_tweenCapacity);
    _sequences.reserve(_sequenceCapacity);
    _sequencePlayed.reserve(_sequenceCapacity);
    _sequenceSlots.Reserve(_sequenceCapacity);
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

TweenService::Record* TweenService::Find(SlotId tween) {
    const Slot* s = _slots.Get(tween);
    if (!s) return nullptr;
    Record& r = _tweens[s->dense];
    return (r.flags & kAlive) ? &r : nullptr;
}

TweenService::SequenceRecord* TweenService::FindSequence(SlotId sequence) {
    const SequenceSlot* s = _sequenceSlots.Get(sequence);
    if (!s) return nullptr;
    SequenceRecord& r = _sequences[s->dense];
    return (r.flags & kAlive) ? &r : nullptr;
}

TweenHandle TweenService::Create(Kind kind, ObjectId target, ObjectId object, Vec4 to, float duration) {
    if (HasTarget(kind) && !Object::Resolve(target)) return {};
    const SlotId id = _slots.Insert();
    Slot& s = *_slots.Get(id);
    s.dense = static_cast<uint32_t>(_tweens.size());
    s.target = target;
    s.object = object;
    Record r;
    r.from = Vec4(0);
    r.to = to;
    r.node = detail::kNoTransform;
    r.nodeGeneration = 0;
    if (kind < Kind::Vec2Property) {
        if (Object* o = Object::Resolve(target)) {
            const Transform& tr = static_cast<GameObject*>(o)->transform();
            r.node = tr.storeIndex();
            r.nodeGeneration = tr.storeGeneration();
        }
    }
    r.duration = CleanDuration(duration);
    r.invDuration = r.duration > 0 ? 1.0f / r.duration : 0.0f;
    r.kind = kind;
    r.ease = kDefaultEase;
    r.flags = kAlive;
    r.unused = 0;
    _tweens.push_back(r);
    _elapsed.push_back(0);
    _handle.push_back(id);
    _idle.push_back(0);
    WarnIfOverCapacity();
    return TweenHandle(this, id);
}

void TweenService::FreeSlot(SlotId tween) {
    Slot* s = _slots.Get(tween);
    if (!s) return;
    // Moved out first and let go of after the erase: destroying a callback's captures may call
    // back into the service, and must find the handle already gone rather than half cleared.
    TweenCallback a = std::move(s->onStart), b = std::move(s->onComplete);
    _slots.Erase(tween);
}

void TweenService::FreeSequenceSlot(SlotId sequence) {
    SequenceSlot* s = _sequenceSlots.Get(sequence);
    if (!s) return;
    TweenCallback a = std::move(s->onStart), b = std::move(s->onComplete);
    _sequenceSlots.Erase(sequence);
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
    Slot& s = *_slots.Get(h._id);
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
        Slot& s = *_slots.Get(h._id);
        s.get = get;
        s.set = set;
    }
    return h;
}

SequenceHandle TweenService::Sequence() {
    const SlotId id = _sequenceSlots.Insert();
    _sequenceSlots.Get(id)->dense = static_cast<uint32_t>(_sequences.size());
    SequenceRecord r{};
    r.handle = id.index;
    r.flags = kAlive;
    _sequences.push_back(r);
    _sequencePlayed.push_back(0);
    WarnIfOverCapacity();
    return SequenceHandle(this, id);
}

void TweenService::AppendMember(SlotId sequence, SlotId tween) {
    SequenceRecord* s = FindSequence(sequence);
    Record* t = Find(tween);
    if (!s || !t) return;  // a tween whose target was already gone leaves nothing to append
    if (t->flags & kInSequence) {
        Log::Warn("tweens: a tween can belong to one sequence only; the second append is ignored");
        return;
    }
    if (t->flags & kStarted) {
        Log::Warn("tweens: a tween that has already played cannot join a sequence; the append is ignored");
        return;
    }
    t->flags |= kInSequence;
    _idle[_slots.Get(tween)->dense] = 1;
    Slot& ts = *_slots.Get(tween);
    if (HasTarget(t->kind)) {
        if (!s->target) {
            s->target = ts.target;
        } else if (!(s->target == ts.target)) {
            s->flags |= kMixedTargets;
        }
    }
    ts.sequence = sequence;
    ts.next = 0;
    if (!s->last) {
        s->first = s->last = s->current = tween.index;
    } else {
        _slots.At(s->last).next = tween.index;
        s->last = tween.index;
        if (!s->current) s->current = tween.index;
    }
}

float TweenService::SequenceDuration(SlotId sequence) {
    const SequenceRecord* s = FindSequence(sequence);
    if (!s) return 0;
    float total = 0;
    for (uint32_t m = s->first; m; m = _slots.At(m).next) {
        const Slot& member = _slots.At(m);
        total += _tweens[member.dense].duration * static_cast<float>(member.loops > 1 ? member.loops : 1);
    }
    return total;
}

// ---------------------------------------------------------------- control

void TweenService::KillTween(uint32_t index, bool complete) {
    _lane.Leave(index);
    Record& t = _tweens[index];
    if (!(t.flags & kAlive)) return;
    if (t.flags & kInSequence) {
        KillSequence(_slots.Get(_handle[index])->sequence, complete);
    } else if (complete) {
        CompleteTween(index);
    } else {
        Drop(index);
    }
}

void TweenService::CompleteTween(uint32_t index) {
    _lane.Leave(index);
    Record* t = &_tweens[index];
    if (!(t->flags & kAlive) || (t->flags & kFinished)) return;
    Object* o = nullptr;
    if (HasTarget(t->kind) && !(o = Object::Resolve(_slots.Get(_handle[index])->target))) {
        Drop(index);
        return;
    }
    if (!(t->flags & kStarted)) {
        t->flags |= kStarted;
        Capture(index, o);
        Fire(_slots.Get(_handle[index])->onStart);
        t = &_tweens[index];
        if (!(t->flags & kAlive) || (t->flags & kFinished)) return;
        if (HasTarget(t->kind) && !(o = Object::Resolve(_slots.Get(_handle[index])->target))) {
            Drop(index);
            return;
        }
    }
    _slots.Get(_handle[index])->loops = 1;
    _elapsed[index] = t->duration;
    ApplyEnd(index, o);
    Finish(index);
}

void TweenService::KillSequence(SlotId sequence, bool complete) {
    const SequenceSlot* ss = _sequenceSlots.Get(sequence);
    if (!ss) return;
    const uint32_t index = ss->dense;
    if (!(_sequences[index].flags & kAlive)) return;
    if (!complete || SequenceTargetGone(_sequences[index])) {
        DropSequence(sequence);
        return;
    }
    if (!(_sequences[index].flags & kStarted)) {
        _sequences[index].flags |= kStarted;
        Fire(_sequenceSlots.Get(sequence)->onStart);
        if (!(_sequences[index].flags & kAlive)) return;
    }
    // Sequences do not move while this runs: only the sweep moves them, and it never runs
    // inside a callback.
    ReleaseMember(index);
    for (uint32_t m = _sequences[index].current; m; m = _sequences[index].current) {
        const uint32_t member = _slots.At(m).dense;
        CompleteTween(member);
        if (!(_sequences[index].flags & kAlive)) return;
        if (!(_tweens[member].flags & kAlive)) {  // its target vanished inside a callback
            DropSequence(sequence);
            return;
        }
        _sequences[index].current = _slots.At(m).next;
    }
    EndSequence(sequence);
}

void TweenService::DropSequence(SlotId sequence) {
    SequenceRecord& s = _sequences[_sequenceSlots.Get(sequence)->dense];
    s.flags &= static_cast<uint8_t>(~kAlive);
    for (uint32_t m = s.first; m; m = _slots.At(m).next) {
        Drop(_slots.At(m).dense);
    }
}

void TweenService::EndSequence(SlotId sequence) {
    DropSequence(sequence);
    Fire(_sequenceSlots.Get(sequence)->onComplete);
}

bool TweenService::SequenceTargetGone(const SequenceRecord& s) const {
    if (!(s.flags & kMixedTargets)) return s.target && !Object::Resolve(s.target);
    for (uint32_t m = s.first; m; m = _slots.At(m).next) {
        const Slot& member = _slots.At(m);
        if (HasTarget(_tweens[member.dense].kind) && !Object::Resolve(member.target)) return true;
    }
    return false;
}

void TweenService::ReleaseMember(uint32_t index) {
    SequenceRecord& s = _sequences[index];
    if (!(s.flags & kHoldsMember)) return;
    _elapsed[_slots.At(s.current).dense] = _sequencePlayed[index];
    s.flags &= static_cast<uint8_t>(~kHoldsMember);
}

void TweenService::OptionChanged(SlotId tween) {
    const Slot& slot = *_slots.Get(tween);
    _lane.Leave(slot.dense);
    if (FindSequence(slot.sequence)) ReleaseMember(_sequenceSlots.Get(slot.sequence)->dense);
}

int TweenService::Kill(TweenTarget object, bool complete) {
    if (!object.id) return 0;
    int count = 0;
    const size_t n = _tweens.size();  // tweens started by the callbacks below are not this call's business
    for (size_t i = 0; i < n; ++i) {
        const Record& t = _tweens[i];
        if (!(t.flags & kAlive) || !(_slots.Get(_handle[i])->object == object.id)) continue;
        if ((t.flags & kFinished) && !(t.flags & kInSequence)) continue;
        ++count;
        KillTween(static_cast<uint32_t>(i), complete);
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
        if (!(s.flags & kAlive)) continue;
        ++count;
        s.flags &= static_cast<uint8_t>(~kAlive);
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
    return n;
}

int TweenService::sequenceCount() const {
    int n = 0;
    for (const SequenceRecord& s : _sequences) n += (s.flags & kAlive) ? 1 : 0;
    return n;
}

// ---------------------------------------------------------------- the frame

// A transform's position and its flags word, its whole place in the store: a position tween
// writes it back with one wide store, the flags kept as they were.
static_assert(sizeof(detail::TransformPlace) == 16 && offsetof(detail::TransformPlace, dirty) == 12);
typedef uint32_t LaneBits __attribute__((vector_size(16)));

// Inline into both sweeps: a call per tween, with its register saves, is a visible share of
// the frame.
[[gnu::always_inline]] inline bool TweenService::PlayFast(detail::TransformStore& store, const Record& t,
                                                          float& played, float dt, uint8_t skip) {
    // The common frame of a tween: started, target there, not ending. Anything else (first
    // frame, last frame, repeats, a target gone, shakes, UI sizes) takes the full path. The
    // target is checked and written through its transform's entry in the store: records and
    // entries are both read in order, and the object itself is never touched.
    // skip: flags that send a tween to the full path besides these (the sweep's own list leaves
    // sequence members to their sequences).
    const float elapsed = played + dt;
    if ((t.flags & (kAlive | kStarted | kSnap | kFinished | skip)) != (kAlive | kStarted) ||
        !(elapsed < t.duration) || t.kind > Kind::LookAt)
        return false;
    const detail::TransformLink& link = store.link(t.node);
    if (link.generation != t.nodeGeneration) return false;
    played = elapsed;
    const float p = elapsed * t.invDuration;
    float e = p;
    if (t.ease == Ease::OutQuad) {
        const float u = 1.0f - p;
        e = 1.0f - u * u;
    } else if (t.ease != Ease::Linear) {
        e = detail::EaseCurve(t.ease, p);
    }
    detail::TransformPlace& place = store.place(t.node);
    const bool wasDirty = place.dirty;
    if (t.kind > Kind::LocalMove) [[unlikely]] {
        if (t.kind == Kind::Scale) {
            store.node(t.node).localScale = Lerp3(t.from, t.to, e);
        } else {
            // Turns, as Transform::SetRotation / SetLocalRotation would write them.
            const Quat q = glm::slerp(ToQuat(t.from), ToQuat(t.to), e);
            detail::TransformNode& n = store.node(t.node);
            if (t.kind == Kind::LocalRotate || link.parent == detail::kNoTransform) {
                n.localRotation = glm::normalize(q);
            } else {
                n.localRotation = glm::normalize(glm::inverse(store.WorldRotation(link.parent)) * q);
            }
        }
    } else if (t.kind == Kind::LocalMove || link.parent == detail::kNoTransform) [[likely]] {
        // At the root world and local positions are one: the three lanes and the flags word as
        // it stands go back in one store.
        Lanes a, b, old;
        std::memcpy(&a, &t.from, sizeof a);
        std::memcpy(&b, &t.to, sizeof b);
        std::memcpy(&old, &place, sizeof old);
        const LaneBits keep = {0, 0, 0, 0xFFFFFFFFu};
        const LaneBits v = ((LaneBits)(a + (b - a) * e) & ~keep) | ((LaneBits)old & keep);
        std::memcpy(static_cast<void*>(&place), &v, sizeof v);
    } else {
        // Under a parent: through the parent's inverse, cached while the parent stands still.
        place.localPosition = store.ToLocal(link.parent, Lerp3(t.from, t.to, e));
    }
    if (!wasDirty) store.MarkDirty(t.node);
    return true;
}

void TweenService::Lane::Reserve(size_t n) {
    on.reserve(n);
    blocks.reserve((n + kLaneBlock - 1) / kLaneBlock);
    while (blocks.size() * kLaneBlock < n) blocks.push_back(std::unique_ptr<Block>(new Block));
}

void TweenService::Lane::Fit(size_t n) {
    while (blocks.size() * kLaneBlock < n) blocks.push_back(std::unique_ptr<Block>(new Block));
    on.resize(n, 0);
}

void TweenService::Lane::Move(size_t to, size_t from) {
    on[to] = on[from];
    if (!on[from]) return;
    Group& a = group(to);
    const Group& b = group(from);
    for (size_t f = 0; f < Group::kFields; ++f) a.field[f][to % kWidth] = b.field[f][from % kWidth];
    a.place[to % kWidth] = b.place[from % kWidth];
}

void TweenService::FillLane(detail::TransformStore& store, size_t first, size_t end) {
    uint8_t* on = _lane.on.data();
    end = std::min(end, _lane.on.size());
    for (size_t index = first; index < end; ++index) {
        if (on[index] != 2) continue;
        const Record& t = _tweens[index];
        // Its target was there a moment ago; whether it still is, the link count tells next frame.
        // A tween of no length (a repeat of it plays a frame each) or of one so long that
        // 1/duration loses precision never plays in the lane: its progress would not tell its end.
        if ((t.kind == Kind::Move && store.link(t.node).parent != detail::kNoTransform) ||
            !(t.invDuration >= std::numeric_limits<float>::min())) {
            on[index] = 0;
            continue;
        }
        on[index] = 1;
        Lane::Group& q = _lane.group(index);
        const size_t l = index % Lane::kWidth;
        q.field[Lane::Group::kFromX][l] = t.from.x;
        q.field[Lane::Group::kFromY][l] = t.from.y;
        q.field[Lane::Group::kFromZ][l] = t.from.z;
        // The same differences as the full path works out each frame: the same bits.
        q.field[Lane::Group::kDeltaX][l] = t.to.x - t.from.x;
        q.field[Lane::Group::kDeltaY][l] = t.to.y - t.from.y;
        q.field[Lane::Group::kDeltaZ][l] = t.to.z - t.from.z;
        q.field[Lane::Group::kInvDuration][l] = t.invDuration;
        q.place[l] = &store.place(t.node);
    }
}

void TweenService::CheckLane(detail::TransformStore& store, size_t first, size_t end) {
    uint8_t* on = _lane.on.data();
    for (size_t i = first; i < end; ++i) {
        // Where few tweens play in the lane (a crowd of sequences), eight at a time step over
        // those that do not: the farming frame checks the lane every frame a piece is picked up.
        if (i % 8 == 0 && i + 8 <= end) {
            uint64_t eight;
            std::memcpy(&eight, on + i, sizeof eight);
            if (eight == 0) {
                i += 7;
                continue;
            }
        }
        if (!on[i]) continue;
        const Record& t = _tweens[i];
        const detail::TransformLink& link = store.link(t.node);
        if (link.generation != t.nodeGeneration ||
            (t.kind == Kind::Move && link.parent != detail::kNoTransform))
            on[i] = 0;
    }
}

typedef int32_t LaneMask __attribute__((vector_size(16)));

// Every lane of a comparison true.
inline bool AllSet(LaneMask m) {
#if defined(__SSE2__)
    return _mm_movemask_ps(reinterpret_cast<__m128>(m)) == 0xF;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// The low (or high) halves of two vectors, lane by lane: x0 y0 x1 y1 (x2 y2 x3 y3).
inline Lanes Interleave(Lanes x, Lanes y, bool high) {
#if defined(__clang__)
    return high ? __builtin_shufflevector(x, y, 2, 6, 3, 7) : __builtin_shufflevector(x, y, 0, 4, 1, 5);
#else
    return high ? __builtin_shuffle(x, y, LaneMask{2, 6, 3, 7})
                : __builtin_shuffle(x, y, LaneMask{0, 4, 1, 5});
#endif
}

namespace {

// What a run of fours or eights played: how many tweens, and of the last four or eight, those
// whose place was found clean (bit k: the k-th of them), which the run stops after.
struct LaneRun {
    size_t played;
    unsigned clean;
};

using LaneGroup = detail::TweenLaneGroup;

Lanes LaneField(const LaneGroup& g, LaneGroup::Field f, size_t half) {
    Lanes v;
    std::memcpy(&v, g.field[f] + 4 * half, sizeof v);
    return v;
}

unsigned CleanPlaces(detail::TransformPlace* const* place, size_t n) {
    unsigned clean = 0;
    for (size_t k = 0; k < n; ++k) clean |= place[k]->dirty ? 0u : 1u << k;
    return clean;
}

// Four at a time from the half `half` of the group g, up to count tweens: checked (all four in
// the lane and none near its end), worked out as PlayFast would (the same operations in the
// same order, so the same bits) and written to the places in start order. elapsed and on start
// at the first of them.
LaneRun PlayFours(const LaneGroup* g, size_t half, size_t count, float* elapsed, const uint8_t* on,
                  float dt) {
    const Lanes ones = {1.0f, 1.0f, 1.0f, 1.0f};
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t lane;
        std::memcpy(&lane, on + i, sizeof lane);
        Lanes t;
        std::memcpy(&t, elapsed + i, sizeof t);
        t += dt;
        const Lanes p = t * LaneField(*g, LaneGroup::kInvDuration, half);
        if (lane != 0x01010101u || !AllSet(p < LaneGroup::kEnd)) break;
        std::memcpy(elapsed + i, &t, sizeof t);
        const Lanes u = ones - p;
        const Lanes e = ones - u * u;
        const Lanes x = LaneField(*g, LaneGroup::kFromX, half) + LaneField(*g, LaneGroup::kDeltaX, half) * e;
        const Lanes y = LaneField(*g, LaneGroup::kFromY, half) + LaneField(*g, LaneGroup::kDeltaY, half) * e;
        const Lanes z = LaneField(*g, LaneGroup::kFromZ, half) + LaneField(*g, LaneGroup::kDeltaZ, half) * e;
        const Lanes lo = Interleave(x, y, false);  // x0 y0 x1 y1
        const Lanes hi = Interleave(x, y, true);   // x2 y2 x3 y3
        detail::TransformPlace* const* place = g->place + 4 * half;
        detail::TransformPlace* p0 = place[0];
        detail::TransformPlace* p1 = place[1];
        detail::TransformPlace* p2 = place[2];
        detail::TransformPlace* p3 = place[3];
        const unsigned dirty = p0->dirty & p1->dirty & p2->dirty & p3->dirty;
        std::memcpy(&p0->localPosition, &lo, 8);
        p0->localPosition.z = z[0];
        std::memcpy(&p1->localPosition, reinterpret_cast<const char*>(&lo) + 8, 8);
        p1->localPosition.z = z[1];
        std::memcpy(&p2->localPosition, &hi, 8);
        p2->localPosition.z = z[2];
        std::memcpy(&p3->localPosition, reinterpret_cast<const char*>(&hi) + 8, 8);
        p3->localPosition.z = z[3];
        if (half) ++g;
        half ^= 1;
        if (!dirty) [[unlikely]]
            return {i + 4, CleanPlaces(place, 4)};
    }
    return {i, 0};
}

#if defined(HIVE_LANE_WIDE)
// A place's flags word, as its bits.
int Flags(const detail::TransformPlace* p) {
    int bits;
    std::memcpy(&bits, &p->dirty, sizeof bits);
    return bits;
}

// As PlayFours, eight at a time from the start of the group g, on machines with wide registers.
[[gnu::target("avx")]] LaneRun PlayEights(const LaneGroup* g, size_t count, float* elapsed, const uint8_t* on,
                                          float dt) {
    const __m256 step = _mm256_set1_ps(dt);
    const __m256 ones = _mm256_set1_ps(1.0f);
    const __m256 end = _mm256_set1_ps(LaneGroup::kEnd);
    size_t i = 0;
    for (; i + 8 <= count; i += 8, ++g) {
        uint64_t lane;
        std::memcpy(&lane, on + i, sizeof lane);
        const __m256 t = _mm256_add_ps(_mm256_loadu_ps(elapsed + i), step);
        const __m256 p = _mm256_mul_ps(t, _mm256_load_ps(g->field[LaneGroup::kInvDuration]));
        if (lane != 0x0101010101010101u || _mm256_movemask_ps(_mm256_cmp_ps(p, end, _CMP_LT_OQ)) != 0xFF)
            break;
        _mm256_storeu_ps(elapsed + i, t);
        const __m256 u = _mm256_sub_ps(ones, p);
        const __m256 e = _mm256_sub_ps(ones, _mm256_mul_ps(u, u));
        const __m256 x = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromX]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaX]), e));
        const __m256 y = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromY]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaY]), e));
        const __m256 z = _mm256_add_ps(_mm256_load_ps(g->field[LaneGroup::kFromZ]),
                                       _mm256_mul_ps(_mm256_load_ps(g->field[LaneGroup::kDeltaZ]), e));
        detail::TransformPlace* const* place = g->place;
        detail::TransformPlace* p0 = place[0];
        detail::TransformPlace* p1 = place[1];
        detail::TransformPlace* p2 = place[2];
        detail::TransformPlace* p3 = place[3];
        detail::TransformPlace* p4 = place[4];
        detail::TransformPlace* p5 = place[5];
        detail::TransformPlace* p6 = place[6];
        detail::TransformPlace* p7 = place[7];
        // Each place goes back whole, its flags word as it stands: one store a tween.
        const __m128i w0 = _mm_setr_epi32(Flags(p0), Flags(p1), Flags(p2), Flags(p3));
        const __m128i w4 = _mm_setr_epi32(Flags(p4), Flags(p5), Flags(p6), Flags(p7));
        const __m128i low = _mm_set1_epi32(0xFF), none = _mm_setzero_si128();
        const bool dirty = !_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(w0, low), none),
                                                           _mm_cmpeq_epi32(_mm_and_si128(w4, low), none)));
        const __m256 w =
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castsi128_ps(w0)), _mm_castsi128_ps(w4), 1);
        const __m256 xyLo = _mm256_unpacklo_ps(x, y);  // x0 y0 x1 y1 | x4 y4 x5 y5
        const __m256 xyHi = _mm256_unpackhi_ps(x, y);  // x2 y2 x3 y3 | x6 y6 x7 y7
        const __m256 zwLo = _mm256_unpacklo_ps(z, w);  // z0 w0 z1 w1 | z4 w4 z5 w5
        const __m256 zwHi = _mm256_unpackhi_ps(z, w);
        const __m256 r0 = _mm256_shuffle_ps(xyLo, zwLo, 0x44);  // x0 y0 z0 w0 | x4 y4 z4 w4
        const __m256 r1 = _mm256_shuffle_ps(xyLo, zwLo, 0xEE);
        const __m256 r2 = _mm256_shuffle_ps(xyHi, zwHi, 0x44);
        const __m256 r3 = _mm256_shuffle_ps(xyHi, zwHi, 0xEE);
        _mm_storeu_ps(reinterpret_cast<float*>(p0), _mm256_castps256_ps128(r0));
        _mm_storeu_ps(reinterpret_cast<float*>(p1), _mm256_castps256_ps128(r1));
        _mm_storeu_ps(reinterpret_cast<float*>(p2), _mm256_castps256_ps128(r2));
        _mm_storeu_ps(reinterpret_cast<float*>(p3), _mm256_castps256_ps128(r3));
        _mm_storeu_ps(reinterpret_cast<float*>(p4), _mm256_extractf128_ps(r0, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p5), _mm256_extractf128_ps(r1, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p6), _mm256_extractf128_ps(r2, 1));
        _mm_storeu_ps(reinterpret_cast<float*>(p7), _mm256_extractf128_ps(r3, 1));
        if (!dirty) [[unlikely]]
            return {i + 8, CleanPlaces(place, 8)};
    }
    return {i, 0};
}

bool LaneWide() {
    return __builtin_cpu_supports("avx");
}
#else
bool LaneWide() {
    return false;
}
#endif

}  // namespace

size_t TweenService::PlayLane(detail::TransformStore& store, size_t first, size_t end, float dt) {
    // Eight (or four) at a time, a group of the lane's storage (or half of one) each; before
    // the first whole four, and from the first four or eight that fail, one by one up to the
    // first tween that fails. The places found clean are marked dirty after each four or eight:
    // marking gives the same flags whatever the order, and a place that two of them write is
    // marked once.
    Lane::Block& block = *_lane.blocks[first / kLaneBlock];
    const size_t o = first % kLaneBlock;
    const size_t m = end - first;
    float* elapsed = _elapsed.data() + first;
    const uint8_t* on = _lane.on.data() + first;
    auto one = [&](size_t j) {
        if (!on[j]) return false;
        const Lane::Group& g = block.groups[(o + j) / Lane::kWidth];
        const size_t l = (o + j) % Lane::kWidth;
        const float t = elapsed[j] + dt;
        const float p = t * g.field[Lane::Group::kInvDuration][l];
        if (!(p < Lane::Group::kEnd)) return false;
        elapsed[j] = t;
        const float u = 1.0f - p;
        const float e = 1.0f - u * u;
        detail::TransformPlace& place = *g.place[l];
        const bool wasDirty = place.dirty;
        place.localPosition.x = g.field[Lane::Group::kFromX][l] + g.field[Lane::Group::kDeltaX][l] * e;
        place.localPosition.y = g.field[Lane::Group::kFromY][l] + g.field[Lane::Group::kDeltaY][l] * e;
        place.localPosition.z = g.field[Lane::Group::kFromZ][l] + g.field[Lane::Group::kDeltaZ][l] * e;
        if (!wasDirty) store.MarkDirty(_tweens[first + j].node);
        return true;
    };
    // Runs until one stops short of its count for a tween that does not fit.
    size_t i = 0;
    auto run = [&](size_t width, size_t count) {
        for (;;) {
            const size_t g = (o + i) / Lane::kWidth, half = (o + i) / 4 % 2;
            const LaneRun r =
#if defined(HIVE_LANE_WIDE)
                width == 8 ? PlayEights(block.groups + g, count - i, elapsed + i, on + i, dt) :
#endif
                           PlayFours(block.groups + g, half, count - i, elapsed + i, on + i, dt);
            i += r.played;
            if (!r.clean) return;
            for (size_t k = 0; k < width; ++k) {
                const size_t j = i - width + k;
                if ((r.clean >> k & 1) &&
                    !block.groups[(o + j) / Lane::kWidth].place[(o + j) % Lane::kWidth]->dirty)
                    store.MarkDirty(_tweens[first + j].node);
            }
        }
    };

    for (; i < m && (o + i) % 4 != 0; ++i)
        if (!one(i)) return first + i;
    if (_laneWide) {
        if ((o + i) % 8 == 4) run(4, std::min(m, i + 4));
        if ((o + i) % 8 == 0) run(8, m);
    }
    run(4, m);
    for (; i < m; ++i)
        if (!one(i)) break;
    return first + i;
}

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
    for (;;) {
        const Record* tweens = _tweens.data();
        float* elapsed = _elapsed.data();
        const uint8_t* on = _lane.on.data();
        const uint8_t* idle = _idle.data();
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

void TweenService::Compact() {
    // Survivors keep their start order; their slots learn the new places. Sequences find their
    // current member's new place through its slot the next time they look.
    const size_t lane = _lane.on.size();  // tweens made since the sweep began are not in it yet
    size_t w = 0;
    for (size_t r = 0; r < _tweens.size(); ++r) {
        if (!_handle[r]) continue;
        if (w != r) {
            _tweens[w] = _tweens[r];
            _elapsed[w] = _elapsed[r];
            _handle[w] = _handle[r];
            _idle[w] = _idle[r];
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
    _lane.on.resize(std::min(lane, w));
    _holes = 0;
}

static constexpr size_t kSequencesAhead = 8;

void TweenService::SweepSequences(float dt, bool advance, size_t n) {
    // As Sweep: one pass that plays each sequence and hands back the slots of those that ended,
    // leaving holes that are squeezed out once they are a good share of the array. The common
    // frame (a started sequence of one object, in the middle of a member) runs in a tight loop
    // over the arrays as they stand; it leaves off at the first sequence that needs more (a
    // callback may grow any array) and takes up again after it.
    n = advance ? std::min(n, _sequences.size()) : 0;
    detail::TransformStore& store = detail::TransformStore::Get();
    size_t r = 0;
    for (;;) {
        const SequenceRecord* sequences = _sequences.data();
        float* played = _sequencePlayed.data();
        while (r < n) {
            // The members' targets lie all over the transform store: theirs are asked for a few
            // sequences ahead, so that the waits for memory overlap.
            if (r + kSequencesAhead < n) store.Prefetch(sequences[r + kSequencesAhead].member.node);
            const SequenceRecord& s = sequences[r];
            if ((s.flags & (kAlive | kStarted | kMixedTargets | kHoldsMember)) !=
                (kAlive | kStarted | kHoldsMember))
                break;
            const Record& t = s.member;
            if (!PlayFast(store, t, played[r], dt, 0)) {
                // A pause under way (a bee resting between trips) only counts its time, once the
                // one object of the sequence is known to be still there.
                const float next = played[r] + dt;
                if (t.kind != Kind::Interval ||
                    (t.flags & (kAlive | kStarted | kFinished)) != (kAlive | kStarted) ||
                    !(next < t.duration) || (s.target && !Object::Resolve(s.target)))
                    break;
                played[r] = next;
            }
            ++r;
        }
        if (r >= _sequences.size()) break;
        if (r < n && (_sequences[r].flags & kAlive)) AdvanceSequence(static_cast<uint32_t>(r), dt);
        SequenceRecord& s = _sequences[r];
        if (!(s.flags & kAlive) && s.handle) {
            const SlotId handle = _sequenceSlots.IdAt(s.handle);
            s.flags = 0;
            s.handle = 0;
            ++_sequenceHoles;
            FreeSequenceSlot(handle);
        }
        ++r;
    }
    const size_t size = _sequences.size();
    if (_sequenceHoles > 0 &&
        (_sequenceHoles == size || (_sequenceHoles >= 64 && _sequenceHoles * 4 >= size)))
        CompactSequences();
}

void TweenService::CompactSequences() {
    // Survivors keep their start order; their slots learn the new places.
    size_t w = 0;
    for (size_t r = 0; r < _sequences.size(); ++r) {
        if (!_sequences[r].handle) continue;
        if (w != r) {
            _sequences[w] = _sequences[r];
            _sequencePlayed[w] = _sequencePlayed[r];
            _sequenceSlots.At(_sequences[w].handle).dense = static_cast<uint32_t>(w);
        }
        ++w;
    }
    _sequences.resize(w);
    _sequencePlayed.resize(w);
    _sequenceHoles = 0;
}

void TweenService::AdvanceSequence(uint32_t index, float dt) {
    ReleaseMember(index);
    const SlotId sequence = _sequenceSlots.IdAt(_sequences[index].handle);
    if (SequenceTargetGone(_sequences[index])) {
        DropSequence(sequence);
        return;
    }
    if (!(_sequences[index].flags & kStarted)) {
        _sequences[index].flags |= kStarted;
        Fire(_sequenceSlots.Get(sequence)->onStart);
        if (!(_sequences[index].flags & kAlive)) return;
    }
    float left = dt;
    for (;;) {
        const uint32_t m = _sequences[index].current;
        if (!m) {
            EndSequence(sequence);
            return;
        }
        const uint32_t member = _slots.At(m).dense;
        const float rest = Advance(member, left);
        if (!(_sequences[index].flags & kAlive)) return;
        if (!(_tweens[member].flags & kAlive)) {  // its target vanished inside a callback
            DropSequence(sequence);
            return;
        }
        if (!(_tweens[member].flags & kFinished)) {  // still playing: its next frames play from here
            SequenceRecord& s = _sequences[index];
            if (!(s.flags & kMixedTargets)) {
                s.member = _tweens[member];
                _sequencePlayed[index] = _elapsed[member];
                s.flags |= kHoldsMember;
            }
            return;
        }
        _sequences[index].current = _slots.At(m).next;
        left = rest > 0 ? rest : 0;
    }
}

float TweenService::Advance(uint32_t index, float dt) {
    Record* t = &_tweens[index];
    Object* o = nullptr;
    if (HasTarget(t->kind) && !(o = Object::Resolve(_slots.Get(_handle[index])->target))) {
        Drop(index);  // nothing is called, nothing touched
        return -1;
    }
    if (!(t->flags & kStarted)) {
        t->flags |= kStarted;
        Capture(index, o);
        Slot& s = *_slots.Get(_handle[index]);
        if (s.onStart) {
            Fire(s.onStart);
            t = &_tweens[index];
            if (!(t->flags & kAlive) || (t->flags & kFinished)) return -1;
            if (HasTarget(t->kind) && !(o = Object::Resolve(_slots.Get(_handle[index])->target))) {
                Drop(index);
                return -1;
            }
        }
    }
    const float d = t->duration;
    float elapsed = _elapsed[index] + dt;
    if (elapsed < d) {
        _elapsed[index] = elapsed;
        Apply(index, o, detail::EaseCurve(t->ease, elapsed / d));
        return -1;
    }
    int32_t& loops = _slots.Get(_handle[index])->loops;
    if (loops != 1) {
        if (d <= 0) {
            // A repeat of no length: one play per frame, so an endless one cannot spin here.
            if (loops > 1) --loops;
            _elapsed[index] = 0;
            ApplyEnd(index, o);
            return -1;
        }
        if (loops < 0) {
            elapsed = std::fmod(elapsed, d);
        } else {
            const float passes = std::floor(elapsed / d);
            const int32_t left = loops - 1;
            const int32_t take = passes < static_cast<float>(left) ? TruncToInt(passes) : left;
            loops -= take;
            elapsed = std::max(0.0f, elapsed - static_cast<float>(take) * d);
        }
        if (elapsed < d) {
            _elapsed[index] = elapsed;
            Apply(index, o, detail::EaseCurve(t->ease, elapsed / d));
            return -1;
        }
    }
    _elapsed[index] = d;
    ApplyEnd(index, o);
    Finish(index);
    return elapsed - d;
}

void TweenService::Finish(uint32_t index) {
    Record& t = _tweens[index];
    if (t.flags & kInSequence) {
        t.flags |= kFinished;
    } else {
        t.flags &= static_cast<uint8_t>(~kAlive);
    }
    Fire(_slots.Get(_handle[index])->onComplete);
}

void TweenService::Capture(uint32_t index, Object* o) {
    Record& r = _tweens[index];
    if (!HasTarget(r.kind)) return;
    if (r.kind == Kind::Vec2Property) {
        r.from = Vec4(_slots.Get(_handle[index])->get(o), 0, 0);
        return;
    }
    Transform& tr = static_cast<GameObject*>(o)->transform();
    switch (r.kind) {
        case Kind::Move:
            r.from = Vec4(tr.position(), 0);
            break;
        case Kind::LocalMove:
            r.from = Vec4(tr.localPosition(), 0);
            break;
        case Kind::Scale:
        case Kind::ShakeScale:
            r.from = Vec4(tr.localScale(), 0);
            break;
        case Kind::Rotate:
            r.from = FromQuat(tr.rotation());
            break;
        case Kind::LocalRotate:
        case Kind::ShakeRotation:
            r.from = FromQuat(tr.localRotation());
            break;
        case Kind::LookAt: {
            const Quat start = tr.rotation();
            r.from = FromQuat(start);
            // The same turn as Transform::LookAt, fixed now.
            Vec3 dir = Vec3(r.to) - tr.position();
            if (glm::length(dir) < 1e-6f) {
                r.to = r.from;
                break;
            }
            dir = glm::normalize(dir);
            Vec3 up(0, 1, 0);
            if (std::abs(glm::dot(dir, up)) > 0.9999f) up = Vec3(0, 0, 1);
            r.to = FromQuat(glm::quatLookAtLH(dir, up));
            break;
        }
        default:
            break;
    }
}

Vec3 TweenService::ShakeOffset(uint32_t index, float progress) const {
    const Record& r = _tweens[index];
    const Slot& s = *_slots.Get(_handle[index]);
    const int32_t swings = s.swings;
    const float x = progress * static_cast<float>(swings + 1);
    const int32_t k = std::clamp(TruncToInt(x), 0, swings);
    const float f = x - static_cast<float>(k);
    const float smooth = f * f * (3.0f - 2.0f * f);
    const Vec3 strength(r.to);
    // Swing i (1..swings) reverses the one before, strays by up to the randomness in phase and,
    // fading out, shrinks linearly; the rest at 0 and at the end is the origin.
    auto swing = [&](int32_t i) {
        Vec3 p(0);
        if (i <= 0 || i > swings) return p;
        const float amplitude =
            s.fadeOut ? 1.0f - static_cast<float>(i - 1) / static_cast<float>(swings) : 1.0f;
        for (uint32_t axis = 0; axis < 3; ++axis) {
            const float first = Hash01(s.seed, 0, axis) < 0.5f ? 1.0f : -1.0f;
            const float sign = (i % 2 == 1) ? first : -first;
            const float stray = (Hash01(s.seed, static_cast<uint32_t>(i), axis) * 2.0f - 1.0f) * s.randomness;
            p[static_cast<int>(axis)] =
                strength[static_cast<int>(axis)] * amplitude * sign * std::cos(glm::radians(stray));
        }
        return p;
    };
    return glm::mix(swing(k), swing(k + 1), smooth);
}

void TweenService::Apply(uint32_t index, Object* o, float e) {
    const Record& r = _tweens[index];
    if (!HasTarget(r.kind)) return;
    const bool snap = (r.flags & kSnap) != 0;
    if (r.kind == Kind::Vec2Property) {
        Vec2 v = glm::mix(Vec2(r.from), Vec2(r.to), e);
        _slots.Get(_handle[index])->set(o, snap ? Snap(v) : v);
        return;
    }
    Transform& tr = static_cast<GameObject*>(o)->transform();
    // Each value is written from where it was computed: a copy through the stack on the way
    // (as a conditional expression makes) costs a stalled load per tween.
    switch (r.kind) {
        case Kind::Move: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            tr.SetPosition(v);
            break;
        }
        case Kind::LocalMove: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            tr.SetLocalPosition(v);
            break;
        }
        case Kind::Scale: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            tr.SetLocalScale(v);
            break;
        }
        case Kind::Rotate:
        case Kind::LookAt:
            tr.SetRotation(glm::slerp(ToQuat(r.from), ToQuat(r.to), e));
            break;
        case Kind::LocalRotate:
            tr.SetLocalRotation(glm::slerp(ToQuat(r.from), ToQuat(r.to), e));
            break;
        case Kind::ShakeRotation:
            tr.SetLocalRotation(ToQuat(r.from) * QuatFromEuler(ShakeOffset(index, e)));
            break;
        case Kind::ShakeScale: {
            const Vec3 v = Vec3(r.from) + ShakeOffset(index, e);
            tr.SetLocalScale(snap ? Snap(v) : v);
            break;
        }
        default:
            break;
    }
}

void TweenService::ApplyEnd(uint32_t index, Object* o) {
    const Record& r = _tweens[index];
    if (!HasTarget(r.kind)) return;
    const bool snap = (r.flags & kSnap) != 0;
    if (r.kind == Kind::Vec2Property) {
        _slots.Get(_handle[index])->set(o, snap ? Snap(Vec2(r.to)) : Vec2(r.to));
        return;
    }
    Transform& tr = static_cast<GameObject*>(o)->transform();
    switch (r.kind) {
        case Kind::Move:
            tr.SetPosition(snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::LocalMove:
            tr.SetLocalPosition(snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::Scale:
            tr.SetLocalScale(snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::Rotate:
        case Kind::LookAt:
            tr.SetRotation(ToQuat(r.to));
            break;
        case Kind::LocalRotate:
            tr.SetLocalRotation(ToQuat(r.to));
            break;
        // A shake ends on its origin exactly, not on the last swing's remains.
        case Kind::ShakeRotation:
            tr.SetLocalRotation(ToQuat(r.from));
            break;
        case Kind::ShakeScale:
            tr.SetLocalScale(Vec3(r.from));
            break;
        default:
            break;
    }
}

}  // namespace hive
