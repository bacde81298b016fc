#include "platform/device/sdl_input_mapper.h"

#include <algorithm>
#include <cmath>

namespace hive {

namespace {
constexpr float kMinSpread = 8.0f;
constexpr float kMaxSpread = 20000.0f;
}  // namespace

void SdlInputMapper::SetGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
    _windowPoints = glm::max(windowPoints, glm::ivec2(1));
    _drawablePixels = glm::max(drawablePixels, glm::ivec2(1));
}

glm::vec2 SdlInputMapper::MouseToPixels(int x, int y) const {
    glm::vec2 scale = glm::vec2(_drawablePixels) / glm::vec2(_windowPoints);
    // The centre of the point under the pointer, flipped so y grows upwards.
    return glm::vec2((static_cast<float>(x) + 0.5f) * scale.x,
                     (static_cast<float>(_windowPoints.y - y) - 0.5f) * scale.y);
}

glm::vec2 SdlInputMapper::FingerToPixels(float x, float y) const {
    return glm::vec2(x * static_cast<float>(_drawablePixels.x), (1.0f - y) * static_cast<float>(_drawablePixels.y));
}

int SdlInputMapper::LowestFreeId() const {
    for (int id = 0;; ++id) {
        bool used = std::any_of(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.id == id; });
        if (!used) return id;
    }
}

SdlInputMapper::Finger* SdlInputMapper::Find(Owner owner, SDL_FingerID sdlId) {
    for (Finger& f : _fingers)
        if (f.owner == owner && (owner != Owner::Touch || f.sdlId == sdlId)) return &f;
    return nullptr;
}

void SdlInputMapper::Press(int id, Owner owner, SDL_FingerID sdlId, glm::vec2 px, DeviceListener& out) {
    _fingers.push_back(Finger{id, owner, sdlId, px});
    out.TouchDown(id, px);
}

void SdlInputMapper::MoveFinger(Finger& f, glm::vec2 px, DeviceListener& out) {
    if (f.position == px) return;
    f.position = px;
    out.TouchMove(f.id, px);
}

void SdlInputMapper::Release(Owner owner, SDL_FingerID sdlId, DeviceListener& out) {
    for (size_t i = 0; i < _fingers.size(); ++i) {
        if (_fingers[i].owner == owner && (owner != Owner::Touch || _fingers[i].sdlId == sdlId)) {
            Finger f = _fingers[i];
            _fingers.erase(_fingers.begin() + static_cast<std::ptrdiff_t>(i));
            out.TouchUp(f.id, f.position);
            return;
        }
    }
}

void SdlInputMapper::ReleaseAll(Owner owner, DeviceListener& out) {
    for (;;) {
        auto it = std::find_if(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.owner == owner; });
        if (it == _fingers.end()) return;
        Finger f = *it;
        _fingers.erase(it);
        out.TouchUp(f.id, f.position);
    }
}

void SdlInputMapper::PlacePinch(Owner owner, DeviceListener& out) {
    for (Finger& f : _fingers) {
        if (f.owner != owner) continue;
        float side = f.id == 0 ? -0.5f : 0.5f;
        MoveFinger(f, _pinchCentre + glm::vec2(side * _pinchSpread, 0.0f), out);
    }
}

void SdlInputMapper::StartPinch(Owner owner, glm::vec2 centre, DeviceListener& out) {
    _pinchCentre = centre;
    _pinchSpread = std::clamp(_pinch.startSpread, kMinSpread, kMaxSpread);
    Press(0, owner, 0, centre - glm::vec2(0.5f * _pinchSpread, 0.0f), out);
    Press(1, owner, 0, centre + glm::vec2(0.5f * _pinchSpread, 0.0f), out);
}

void SdlInputMapper::Handle(const SDL_Event& event, SDL_Keymod modifiers, DeviceListener& out) {
    auto idFree = [&](int id) {
        return std::none_of(_fingers.begin(), _fingers.end(), [&](const Finger& f) { return f.id == id; });
    };
    bool dragPinch = Find(Owner::DragPinch) != nullptr;
    bool wheelPinch = Find(Owner::WheelPinch) != nullptr;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            glm::vec2 px = MouseToPixels(event.button.x, event.button.y);
            _lastMouse = px;
            if (wheelPinch) ReleaseAll(Owner::WheelPinch, out);
            if (dragPinch || Find(Owner::Mouse)) return;
            if ((modifiers & (KMOD_CTRL | KMOD_SHIFT)) != 0) {
                if (idFree(0) && idFree(1)) {
                    StartPinch(Owner::DragPinch, px, out);
                    _dragStartY = px.y;
                }
            } else if (idFree(0)) {
                Press(0, Owner::Mouse, 0, px, out);
            }
            return;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            glm::vec2 px = MouseToPixels(event.motion.x, event.motion.y);
            _lastMouse = px;
            if (Finger* mouse = Find(Owner::Mouse)) MoveFinger(*mouse, px, out);
            if (dragPinch) {
                float doublings = (px.y - _dragStartY) / std::max(_pinch.pixelsPerDoubling, 1.0f);
                _pinchSpread = std::clamp(_pinch.startSpread * std::exp2(doublings), kMinSpread, kMaxSpread);
                PlacePinch(Owner::DragPinch, out);
            }
            return;
        }
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            glm::vec2 px = MouseToPixels(event.button.x, event.button.y);
            if (Finger* mouse = Find(Owner::Mouse)) {
                MoveFinger(*mouse, px, out);
                Release(Owner::Mouse, 0, out);
            }
            if (dragPinch) ReleaseAll(Owner::DragPinch, out);
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID || Find(Owner::Mouse) || dragPinch) return;
            float notches = event.wheel.preciseY;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            if (notches == 0.0f || !std::isfinite(notches)) return;
            if (!wheelPinch) {
                if (!idFree(0) || !idFree(1)) return;
                StartPinch(Owner::WheelPinch, _lastMouse, out);
            }
            _pinchSpread = std::clamp(_pinchSpread * std::pow(_pinch.wheelStep, notches), kMinSpread, kMaxSpread);
            PlacePinch(Owner::WheelPinch, out);
            _lastWheelMs = event.wheel.timestamp;
            return;
        }
        case SDL_FINGERDOWN: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID || Find(Owner::Touch, event.tfinger.fingerId)) return;
            Press(LowestFreeId(), Owner::Touch, event.tfinger.fingerId,
                  FingerToPixels(event.tfinger.x, event.tfinger.y), out);
            return;
        }
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            if (Finger* f = Find(Owner::Touch, event.tfinger.fingerId))
                MoveFinger(*f, FingerToPixels(event.tfinger.x, event.tfinger.y), out);
            return;
        }
        case SDL_FINGERUP: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            if (Finger* f = Find(Owner::Touch, event.tfinger.fingerId)) {
                MoveFinger(*f, FingerToPixels(event.tfinger.x, event.tfinger.y), out);
                Release(Owner::Touch, event.tfinger.fingerId, out);
            }
            return;
        }
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    for (Owner o : {Owner::Mouse, Owner::Touch, Owner::DragPinch, Owner::WheelPinch}) ReleaseAll(o, out);
                    out.FocusChanged(false);
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED: out.FocusChanged(true); return;
                case SDL_WINDOWEVENT_SIZE_CHANGED: out.Resized(_drawablePixels); return;
                default: return;
            }
        case SDL_APP_WILLENTERBACKGROUND:
            for (Owner o : {Owner::Mouse, Owner::Touch, Owner::DragPinch, Owner::WheelPinch}) ReleaseAll(o, out);
            out.FocusChanged(false);
            return;
        case SDL_APP_DIDENTERFOREGROUND: out.FocusChanged(true); return;
        case SDL_QUIT:
        case SDL_APP_TERMINATING: out.QuitRequested(); return;
        default: return;
    }
}

void SdlInputMapper::Tick(uint32_t nowMs, DeviceListener& out) {
    if (Find(Owner::WheelPinch) && nowMs - _lastWheelMs >= _pinch.wheelIdleMs) ReleaseAll(Owner::WheelPinch, out);
}

}  // namespace hive
