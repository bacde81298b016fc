#include "platform/device/pointer_mapper.h"

#include <algorithm>
#include <cmath>

namespace hive {

namespace {
constexpr float kMinSpread = 8.0f;
constexpr float kMaxSpread = 20000.0f;
}  // namespace

bool PointerMapper::IdFree(int id) const {
    return std::none_of(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.id == id; });
}

// Ends for certain, since the list is finite: with ids 0 and 2 down it gives 1.
int PointerMapper::LowestFreeId() const {
    for (int id = 0;; ++id)
        if (IdFree(id)) return id;
}

// Only touches are told apart by sourceId; the other owners match on owner alone, so for a pinch
// this finds the first of its two fingers.
PointerMapper::Finger* PointerMapper::Find(Owner owner, int64_t sourceId) {
    for (Finger& f : _fingers)
        if (f.owner == owner && (owner != Owner::Touch || f.sourceId == sourceId)) return &f;
    return nullptr;
}

void PointerMapper::Press(int id, Owner owner, int64_t sourceId, glm::vec2 px, DeviceListener& out) {
    _fingers.push_back(Finger{id, owner, sourceId, px});
    out.TouchDown(id, px);
}

void PointerMapper::MoveFinger(Finger& f, glm::vec2 px, DeviceListener& out) {
    // An unchanged position sends nothing, so callers may place fingers freely without flooding
    // the listener.
    if (f.position == px) return;
    f.position = px;
    out.TouchMove(f.id, px);
}

void PointerMapper::Release(Owner owner, int64_t sourceId, DeviceListener& out) {
    for (size_t i = 0; i < _fingers.size(); ++i) {
        if (_fingers[i].owner == owner && (owner != Owner::Touch || _fingers[i].sourceId == sourceId)) {
            // Copied because the erase destroys the entry. It goes before the listener hears of
            // it, so activeFingerCount() no longer counts the finger during TouchUp.
            Finger f = _fingers[i];
            _fingers.erase(_fingers.begin() + static_cast<std::ptrdiff_t>(i));
            out.TouchUp(f.id, f.position);
            return;
        }
    }
}

void PointerMapper::ReleaseAll(Owner owner, DeviceListener& out) {
    // Searches afresh after each erase, which invalidates the iterator.
    for (;;) {
        auto it =
            std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.owner == owner; });
        if (it == _fingers.end()) return;
        Finger f = *it;
        _fingers.erase(it);
        out.TouchUp(f.id, f.position);
    }
}

void PointerMapper::PlacePinch(Owner owner, DeviceListener& out) {
    for (Finger& f : _fingers) {
        if (f.owner != owner) continue;
        // Relies on StartPinch giving id 0 to the left finger and id 1 to the right.
        float side = f.id == 0 ? -0.5f : 0.5f;
        MoveFinger(f, _pinchCentre + glm::vec2(side * _pinchSpread, 0.0f), out);
    }
}

void PointerMapper::StartPinch(Owner owner, glm::vec2 centre, DeviceListener& out) {
    _pinchCentre = centre;
    _pinchSpread = std::clamp(_pinch.startSpread, kMinSpread, kMaxSpread);
    Press(0, owner, 0, centre - glm::vec2(0.5f * _pinchSpread, 0.0f), out);
    Press(1, owner, 0, centre + glm::vec2(0.5f * _pinchSpread, 0.0f), out);
}

void PointerMapper::MouseDown(glm::vec2 px, bool pinchModifier, DeviceListener& out) {
    _lastMouse = px;
    // The wheel's fingers hold ids 0 and 1, so they must lift before the press can claim them.
    if (Find(Owner::WheelPinch)) ReleaseAll(Owner::WheelPinch, out);
    // A second press while the button's finger or pinch is down changes nothing.
    if (Find(Owner::DragPinch) || Find(Owner::Mouse)) return;
    if (pinchModifier) {
        if (IdFree(0) && IdFree(1)) {
            StartPinch(Owner::DragPinch, px, out);
            _dragStartY = px.y;
        }
    } else if (IdFree(0)) {
        Press(0, Owner::Mouse, 0, px, out);
    }
}

void PointerMapper::MouseMove(glm::vec2 px, DeviceListener& out) {
    _lastMouse = px;
    if (Finger* mouse = Find(Owner::Mouse)) MoveFinger(*mouse, px, out);
    if (Find(Owner::DragPinch)) {
        // With the defaults, dragging up 200 pixels is one doubling, so the spread goes from 200
        // to 400. It is computed from the press point rather than the last move, so rounding
        // doesn't build up.
        float doublings = (px.y - _dragStartY) / std::max(_pinch.pixelsPerDoubling, 1.0f);
        _pinchSpread = std::clamp(_pinch.startSpread * std::exp2(doublings), kMinSpread, kMaxSpread);
        PlacePinch(Owner::DragPinch, out);
    }
}

void PointerMapper::MouseUp(glm::vec2 px, DeviceListener& out) {
    if (Finger* mouse = Find(Owner::Mouse)) {
        // Moved first, because Release reports the finger's stored position as the place it
        // lifted.
        MoveFinger(*mouse, px, out);
        Release(Owner::Mouse, 0, out);
    }
    if (Find(Owner::DragPinch)) ReleaseAll(Owner::DragPinch, out);
}

void PointerMapper::Wheel(float notches, uint32_t nowMs, DeviceListener& out) {
    if (Find(Owner::Mouse) || Find(Owner::DragPinch)) return;
    if (notches == 0.0f || !std::isfinite(notches)) return;
    if (!Find(Owner::WheelPinch)) {
        if (!IdFree(0) || !IdFree(1)) return;
        // About the pointer, as desktop players expect: the map point under it stays there.
        StartPinch(Owner::WheelPinch, _lastMouse, out);
    }
    _pinchSpread = std::clamp(_pinchSpread * std::pow(_pinch.wheelStep, notches), kMinSpread, kMaxSpread);
    PlacePinch(Owner::WheelPinch, out);
    _lastWheelMs = nowMs;
}

void PointerMapper::FingerDown(int64_t sourceId, glm::vec2 px, DeviceListener& out) {
    if (Find(Owner::Touch, sourceId)) return;
    Press(LowestFreeId(), Owner::Touch, sourceId, px, out);
}

void PointerMapper::FingerMove(int64_t sourceId, glm::vec2 px, DeviceListener& out) {
    if (Finger* f = Find(Owner::Touch, sourceId)) MoveFinger(*f, px, out);
}

void PointerMapper::FingerUp(int64_t sourceId, glm::vec2 px, DeviceListener& out) {
    if (Finger* f = Find(Owner::Touch, sourceId)) {
        MoveFinger(*f, px, out);
        Release(Owner::Touch, sourceId, out);
    }
}

void PointerMapper::LiftAll(DeviceListener& out) {
    for (Owner o : {Owner::Mouse, Owner::Touch, Owner::DragPinch, Owner::WheelPinch}) ReleaseAll(o, out);
}

void PointerMapper::Tick(uint32_t nowMs, DeviceListener& out) {
    // Unsigned subtraction gives the right elapsed time even when the millisecond counter wraps
    // past zero.
    if (Find(Owner::WheelPinch) && nowMs - _lastWheelMs >= _pinch.wheelIdleMs)
        ReleaseAll(Owner::WheelPinch, out);
}

}  // namespace hive
