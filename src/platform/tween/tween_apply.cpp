#include <algorithm>
#include <cmath>

#include "platform/tween/tween_frame.h"

// A tween's full frame: its start value, its eased value written to its target, its repeats and
// its end. The sweeps come here whenever the common frame does not fit.

namespace hive {

namespace {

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

}  // namespace

bool TweenService::TargetGone(uint32_t index, Object*& o) const {
    const Record& t = RecordAt(index);
    if (!HasTarget(t.kind)) return false;
    if (t.kind != Kind::Vec2Property)
        return detail::TransformStore::Get().link(t.node).generation != t.nodeGeneration;
    o = Object::Resolve(_slots.Get(HandleAt(index))->target);
    return !o;
}

void TweenService::DropEmptyExtra(uint32_t index) {
    const Kind kind = RecordAt(index).kind;
    if (kind >= Kind::ShakeRotation && kind <= Kind::Vec2Property) return;  // their extra holds their set-up
    Slot& s = *_slots.Get(HandleAt(index));
    const uint32_t e = s.extra;
    if (!e) return;
    const Extra& x = _extras[e];
    if (x.onStart || x.onComplete || x.loops != 1 || x.object) return;
    _extras[e] = Extra{};
    _freeExtras.push_back(e);
    s.extra = 0;
}

float TweenService::Advance(uint32_t index, float dt) {
    Record* t = &RecordAt(index);
    Object* o = nullptr;
    if (TargetGone(index, o)) {
        Drop(index);  // nothing is called, nothing touched
        return -1;
    }
    if (!(t->flags & kStarted)) {
        t->flags |= kStarted;
        Capture(index, o);
        const Slot& slot = *_slots.Get(HandleAt(index));
        if (t->kind < Kind::Vec2Property) Remember(slot.target, t->node, t->nodeGeneration);
        const uint32_t e = slot.extra;
        if (t->flags & kTurns) {
            StartTurn(index);
            t = &RecordAt(index);
        }
        if (e && _extras[e].onStart) {
            Fire(_extras[e].onStart);
            t = &RecordAt(index);
            if (!(t->flags & kAlive) || (t->flags & kFinished)) return -1;
            DropEmptyExtra(index);
            if (TargetGone(index, o)) {
                Drop(index);
                return -1;
            }
        }
    }
    const float d = t->duration;
    float elapsed = PlayedAt(index) + dt;
    if (elapsed < d) {
        PlayedAt(index) = elapsed;
        Apply(index, o, detail::EaseCurve(t->ease, elapsed / d));
        return -1;
    }
    const uint32_t e = _slots.Get(HandleAt(index))->extra;
    if (_extras[e].loops != 1) {  // the defaults in entry 0 play once
        int32_t& loops = _extras[e].loops;
        if (d <= 0) {
            // A repeat of no length: one play per frame, so an endless one cannot spin here.
            if (loops > 1) --loops;
            PlayedAt(index) = 0;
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
            PlayedAt(index) = elapsed;
            Apply(index, o, detail::EaseCurve(t->ease, elapsed / d));
            return -1;
        }
    }
    PlayedAt(index) = d;
    ApplyEnd(index, o);
    Finish(index);
    return elapsed - d;
}

void TweenService::Finish(uint32_t index) {
    Record& t = RecordAt(index);
    if (t.flags & kInSequence) {
        t.flags |= kFinished;
    } else {
        t.flags &= static_cast<uint8_t>(~kAlive);
    }
    Fire(_extras[_slots.Get(HandleAt(index))->extra].onComplete);
}

void TweenService::Capture(uint32_t index, Object* o) {
    Record& r = RecordAt(index);
    if (!HasTarget(r.kind)) return;
    if (r.kind == Kind::Vec2Property) {
        r.from = Vec4(ExtraOf(*_slots.Get(HandleAt(index))).get(o), 0, 0);
        return;
    }
    // Through the target's entry in the store: the object itself lies all over memory.
    detail::TransformStore& store = detail::TransformStore::Get();
    const uint32_t n = r.node;
    switch (r.kind) {
        case Kind::Move:
            r.from = Vec4(store.Position(n), 0);
            break;
        case Kind::LocalMove:
            r.from = Vec4(store.place(n).localPosition, 0);
            break;
        case Kind::Scale:
        case Kind::ShakeScale:
            r.from = Vec4(store.node(n).localScale, 0);
            break;
        case Kind::Rotate:
            r.from = FromQuat(store.WorldRotation(n));
            break;
        case Kind::LocalRotate:
        case Kind::ShakeRotation:
            r.from = FromQuat(store.node(n).localRotation);
            break;
        case Kind::LookAt: {
            const Quat start = store.WorldRotation(n);
            r.from = FromQuat(start);
            // The same turn as Transform::LookAt, fixed now.
            Vec3 dir = Vec3(r.to) - store.Position(n);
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

void TweenService::StartTurn(uint32_t index) {
    // Made here as a start callback would make it, toward the same point: the move's own end.
    Record& r = RecordAt(index);
    const float seconds = r.to.w;
    const Vec4 end(Vec3(r.to), 0);
    r.to.w = 0;
    r.flags &= static_cast<uint8_t>(~kTurns);
    const ObjectId object = _slots.Get(HandleAt(index))->target;
    Create(Kind::LookAt, object, object, end, seconds);
}

Vec3 TweenService::ShakeOffset(uint32_t index, float progress) const {
    const Record& r = RecordAt(index);
    const Extra& s = ExtraOf(*_slots.Get(HandleAt(index)));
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
    const Record& r = RecordAt(index);
    if (!HasTarget(r.kind)) return;
    const bool snap = (r.flags & kSnap) != 0;
    if (r.kind == Kind::Vec2Property) {
        Vec2 v = glm::mix(Vec2(r.from), Vec2(r.to), e);
        ExtraOf(*_slots.Get(HandleAt(index))).set(o, snap ? Snap(v) : v);
        return;
    }
    // Through the target's entry in the store: the object itself lies all over memory.
    detail::TransformStore& store = detail::TransformStore::Get();
    const uint32_t n = r.node;
    // Each value is written from where it was computed: a copy through the stack on the way
    // (as a conditional expression makes) costs a stalled load per tween.
    switch (r.kind) {
        case Kind::Move: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            store.SetPosition(n, v);
            break;
        }
        case Kind::LocalMove: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            store.SetLocalPosition(n, v);
            break;
        }
        case Kind::Scale: {
            Vec3 v = Lerp3(r.from, r.to, e);
            if (snap) v = Snap(v);
            store.SetLocalScale(n, v);
            break;
        }
        case Kind::Rotate:
        case Kind::LookAt:
            store.SetRotation(n, glm::slerp(ToQuat(r.from), ToQuat(r.to), e));
            break;
        case Kind::LocalRotate:
            store.SetLocalRotation(n, glm::slerp(ToQuat(r.from), ToQuat(r.to), e));
            break;
        case Kind::ShakeRotation:
            store.SetLocalRotation(n, ToQuat(r.from) * QuatFromEuler(ShakeOffset(index, e)));
            break;
        case Kind::ShakeScale: {
            const Vec3 v = Vec3(r.from) + ShakeOffset(index, e);
            store.SetLocalScale(n, snap ? Snap(v) : v);
            break;
        }
        default:
            break;
    }
}

void TweenService::ApplyEnd(uint32_t index, Object* o) {
    const Record& r = RecordAt(index);
    if (!HasTarget(r.kind)) return;
    const bool snap = (r.flags & kSnap) != 0;
    if (r.kind == Kind::Vec2Property) {
        ExtraOf(*_slots.Get(HandleAt(index))).set(o, snap ? Snap(Vec2(r.to)) : Vec2(r.to));
        return;
    }
    // Through the target's entry in the store: the object itself lies all over memory.
    detail::TransformStore& store = detail::TransformStore::Get();
    const uint32_t n = r.node;
    switch (r.kind) {
        case Kind::Move:
            store.SetPosition(n, snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::LocalMove:
            store.SetLocalPosition(n, snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::Scale:
            store.SetLocalScale(n, snap ? Snap(Vec3(r.to)) : Vec3(r.to));
            break;
        case Kind::Rotate:
        case Kind::LookAt:
            store.SetRotation(n, ToQuat(r.to));
            break;
        case Kind::LocalRotate:
            store.SetLocalRotation(n, ToQuat(r.to));
            break;
        // A shake ends on its origin exactly, not on the last swing's remains.
        case Kind::ShakeRotation:
            store.SetLocalRotation(n, ToQuat(r.from));
            break;
        case Kind::ShakeScale:
            store.SetLocalScale(n, Vec3(r.from));
            break;
        default:
            break;
    }
}

void TweenService::CompleteTween(uint32_t index) {
    _lane.Leave(index);
    Record* t = &RecordAt(index);
    if (!(t->flags & kAlive) || (t->flags & kFinished)) return;
    Object* o = nullptr;
    if (TargetGone(index, o)) {
        Drop(index);
        return;
    }
    if (!(t->flags & kStarted)) {
        t->flags |= kStarted;
        Capture(index, o);
        if (t->flags & kTurns) StartTurn(index);
        Fire(_extras[_slots.Get(HandleAt(index))->extra].onStart);
        t = &RecordAt(index);
        if (!(t->flags & kAlive) || (t->flags & kFinished)) return;
        if (TargetGone(index, o)) {
            Drop(index);
            return;
        }
    }
    if (const uint32_t e = _slots.Get(HandleAt(index))->extra) _extras[e].loops = 1;
    PlayedAt(index) = t->duration;
    ApplyEnd(index, o);
    Finish(index);
}

}  // namespace hive
