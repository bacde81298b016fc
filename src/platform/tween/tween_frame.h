#pragma once
// What the tween service's own sources share (no other file includes this): the conversions
// between its records and the engine's types, and the common frame of a playing position, scale
// or turn tween, inline in both sweeps.
#include <cstddef>
#include <cstring>

#include "platform/math.h"
#include "platform/transform_store.h"
#include "platform/tween/ease_curves.h"
#include "platform/tween/tween_service.h"

namespace hive {

inline Vec4 FromQuat(const Quat& q) {
    return Vec4(q.x, q.y, q.z, q.w);
}
inline Quat ToQuat(const Vec4& v) {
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
inline Vec3 Lerp3(const Vec4& from, const Vec4& to, float e) {
    Lanes a, b;
    std::memcpy(&a, &from, sizeof a);
    std::memcpy(&b, &to, sizeof b);
    const Lanes v = a + (b - a) * e;
    Vec3 out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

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

}  // namespace hive
