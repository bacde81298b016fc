/*
 * Sorts SDL events by type, converts their positions to drawable pixels with y growing upwards,
 * and passes them to the PointerMapper. Focus, resize and quit events go straight to the listener.
 * Positions depend on the sizes last given to SetGeometry, so that has to run before Handle sees
 * the events of a resized window, as SdlEventPump does.
 */
#include "platform/device/sdl_input_mapper.h"

namespace hive {

void SdlInputMapper::SetGeometry(glm::ivec2 windowPoints, glm::ivec2 drawablePixels) {
    // At least 1 each way, since MouseToPixels divides by the window size and a window may report
    // zero.
    _windowPoints = glm::max(windowPoints, glm::ivec2(1));
    _drawablePixels = glm::max(drawablePixels, glm::ivec2(1));
    _pointers.SetScreenSize(glm::vec2(_drawablePixels));
}

glm::vec2 SdlInputMapper::MouseToPixels(int x, int y) const {
    // On a screen with two pixels to a point the scale is 2: in a window 960 points high, the top
    // left point (0, 0) becomes pixel (1, 1919).
    glm::vec2 scale = glm::vec2(_drawablePixels) / glm::vec2(_windowPoints);
    // The centre of the point under the pointer, flipped so y grows upwards.
    return glm::vec2((static_cast<float>(x) + 0.5f) * scale.x,
                     (static_cast<float>(_windowPoints.y - y) - 0.5f) * scale.y);
}

glm::vec2 SdlInputMapper::FingerToPixels(float x, float y) const {
    // SDL gives touch positions as fractions of the window from its top left, so no point size is
    // needed, only the flip of y.
    return glm::vec2(x * static_cast<float>(_drawablePixels.x),
                     (1.0f - y) * static_cast<float>(_drawablePixels.y));
}

void SdlInputMapper::Handle(const SDL_Event& event, SDL_Keymod modifiers, DeviceListener& out) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            _pointers.MouseDown(MouseToPixels(event.button.x, event.button.y),
                                (modifiers & (KMOD_CTRL | KMOD_SHIFT)) != 0, out);
            return;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;
            _pointers.MouseMove(MouseToPixels(event.motion.x, event.motion.y), out);
            return;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) return;
            _pointers.MouseUp(MouseToPixels(event.button.x, event.button.y), out);
            return;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return;
            float notches = event.wheel.preciseY;
            // With natural scrolling SDL reports the values reversed; negating them makes a
            // positive notch zoom in on either setting.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            // The event's own timestamp runs on the clock of SDL_GetTicks(), which the pump passes
            // to Tick, so the two can be subtracted.
            _pointers.Wheel(notches, event.wheel.timestamp, out);
            return;
        }
        case SDL_FINGERDOWN:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            _pointers.FingerDown(event.tfinger.fingerId, FingerToPixels(event.tfinger.x, event.tfinger.y),
                                 out);
            return;
        case SDL_FINGERMOTION:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            _pointers.FingerMove(event.tfinger.fingerId, FingerToPixels(event.tfinger.x, event.tfinger.y),
                                 out);
            return;
        case SDL_FINGERUP:
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            _pointers.FingerUp(event.tfinger.fingerId, FingerToPixels(event.tfinger.x, event.tfinger.y), out);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Fingers lift before the focus change is reported, so the listener gets their
                    // TouchUp calls while it still counts as focused.
                    _pointers.LiftAll(out);
                    out.FocusChanged(false);
                    return;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out.FocusChanged(true);
                    return;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    // Reports the size stored by SetGeometry, not the event's own data, which is
                    // in points.
                    out.Resized(_drawablePixels);
                    return;
                default:
                    return;
            }
        case SDL_APP_WILLENTERBACKGROUND:
            // Treated like a lost focus: the fingers' releases may not arrive once the app is in
            // the background.
            _pointers.LiftAll(out);
            out.FocusChanged(false);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            out.FocusChanged(true);
            return;
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            out.QuitRequested();
            return;
        default:
            return;
    }
}

// Has to be called regularly even when no events come, because a wheel pinch ends by time alone.
void SdlInputMapper::Tick(uint32_t nowMs, DeviceListener& out) {
    _pointers.Tick(nowMs, out);
}

}  // namespace hive
