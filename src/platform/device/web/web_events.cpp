#include "platform/device/web/web_events.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <limits>

namespace hive {

namespace {

EM_BOOL TouchCallback(int type, const EmscriptenTouchEvent* e, void* self) {
    static_cast<WebEvents*>(self)->OnTouch(type, e);
    return EM_TRUE;  // the page never scrolls, zooms or refreshes under a finger
}

// True tells the browser the event is consumed, so a drag on the canvas does not start its own
// selecting or dragging.
EM_BOOL MouseCallback(int type, const EmscriptenMouseEvent* e, void* self) {
    static_cast<WebEvents*>(self)->OnMouse(type, e);
    return EM_TRUE;
}

EM_BOOL WheelCallback(int, const EmscriptenWheelEvent* e, void* self) {
    static_cast<WebEvents*>(self)->OnWheel(e);
    return EM_TRUE;
}

// False leaves the event to the page's other handling, since the game only wants to know of it.
EM_BOOL ResizeCallback(int, const EmscriptenUiEvent*, void* self) {
    static_cast<WebEvents*>(self)->OnResize();
    return EM_FALSE;
}

EM_BOOL OrientationCallback(int, const EmscriptenOrientationChangeEvent*, void* self) {
    static_cast<WebEvents*>(self)->OnResize();
    return EM_FALSE;
}

EM_BOOL VisibilityCallback(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    static_cast<WebEvents*>(self)->OnVisibility(e->hidden);
    return EM_FALSE;
}

// Wheel deltas come in pixels, lines or pages; a notch is about 100 pixels or 3 lines.
float Notches(const EmscriptenWheelEvent& e) {
    double delta = -e.deltaY;  // the browser's positive is away from the screen's top: zoom out
    // A `deltaY` of -100 pixels or of -3 lines gives +1 notch; a page counts as one notch by
    // itself.
    switch (e.deltaMode) {
        case DOM_DELTA_PIXEL:
            return static_cast<float>(delta / 100.0);
        case DOM_DELTA_LINE:
            return static_cast<float>(delta / 3.0);
        default:
            return static_cast<float>(delta);
    }
}

// clang-format off
// A page being left (closed, navigated away, put in the back-forward cache) is told by
// pagehide, which some browsers send without a visibilitychange first; pageshow brings a
// page from that cache back.
EM_JS(void, hive_listen_page_lifecycle, (void* self, int on), {
    if (!Module.hivePageLifecycle) {
        Module.hivePageLifecycle = {
            hide: function() { if (Module.hivePageLifecycle.self) Module._hive_page_left(Module.hivePageLifecycle.self, 1); },
            show: function(e) {
                // Only a page back from that cache was left; a first load is told nothing here.
                if (e.persisted && !document.hidden && Module.hivePageLifecycle.self) Module._hive_page_left(Module.hivePageLifecycle.self, 0);
            }
        };
        window.addEventListener('pagehide', Module.hivePageLifecycle.hide);
        window.addEventListener('pageshow', Module.hivePageLifecycle.show);
    }
    Module.hivePageLifecycle.self = on ? self : 0;
});
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void hive_page_left(void* self, int left) {
    static_cast<WebEvents*>(self)->OnVisibility(left != 0);
}

WebEvents::WebEvents(WebCanvas& canvas, DeviceListener& out, PinchSettings pinch)
    : _canvas(canvas), _out(out), _pointers(pinch) {
    Listen(true);
}

WebEvents::~WebEvents() {
    Listen(false);
}

void WebEvents::Listen(bool on) {
    const char* target = _canvas.selector().c_str();
    void* self = on ? this : nullptr;
    em_touch_callback_func touch = on ? TouchCallback : nullptr;
    em_mouse_callback_func mouse = on ? MouseCallback : nullptr;
    emscripten_set_touchstart_callback(target, self, EM_TRUE, touch);
    emscripten_set_touchmove_callback(target, self, EM_TRUE, touch);
    emscripten_set_touchend_callback(target, self, EM_TRUE, touch);
    emscripten_set_touchcancel_callback(target, self, EM_TRUE, touch);
    emscripten_set_mousedown_callback(target, self, EM_TRUE, mouse);
    emscripten_set_mousemove_callback(target, self, EM_TRUE, mouse);
    emscripten_set_mouseup_callback(target, self, EM_TRUE, mouse);
    emscripten_set_mouseleave_callback(target, self, EM_TRUE, mouse);
    emscripten_set_wheel_callback(target, self, EM_TRUE, on ? WheelCallback : nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, self, EM_FALSE,
                                   on ? ResizeCallback : nullptr);
    emscripten_set_orientationchange_callback(self, EM_FALSE, on ? OrientationCallback : nullptr);
    emscripten_set_visibilitychange_callback(self, EM_FALSE, on ? VisibilityCallback : nullptr);
    hive_listen_page_lifecycle(self, on ? 1 : 0);
}

// Scales by the buffer's real size over the CSS size, not by the device's pixel ratio, so the cap
// and the rounding in UpdateSize are accounted for. On a 400x800 element with an 800x1600 buffer,
// the point (100, 200) becomes (200, 1200).
glm::vec2 WebEvents::ToPixels(double cssX, double cssY) const {
    glm::dvec2 css = _canvas.cssSize();
    glm::dvec2 px = glm::dvec2(_canvas.DrawableSize());
    return glm::vec2(static_cast<float>(cssX * px.x / css.x),
                     static_cast<float>((css.y - cssY) * px.y / css.y));
}

void WebEvents::OnTouch(int type, const void* event) {
    const auto& e = *static_cast<const EmscriptenTouchEvent*>(event);
    // The page's clock, in milliseconds, is the one the engine's steady clock reads here.
    _out.EventTime(e.timestamp / 1000.0);
    for (int i = 0; i < e.numTouches; ++i) {
        const EmscriptenTouchPoint& t = e.touches[i];
        if (!t.isChanged) continue;
        glm::vec2 px = ToPixels(static_cast<double>(t.targetX), static_cast<double>(t.targetY));
        switch (type) {
            case EMSCRIPTEN_EVENT_TOUCHSTART:
                _pointers.FingerDown(t.identifier, px, _out);
                break;
            case EMSCRIPTEN_EVENT_TOUCHMOVE:
                _pointers.FingerMove(t.identifier, px, _out);
                break;
            default:
                _pointers.FingerUp(t.identifier, px, _out);
                break;  // end and cancel
        }
    }
    _out.EventTime(std::numeric_limits<double>::quiet_NaN());
}

void WebEvents::OnMouse(int type, const void* event) {
    const auto& e = *static_cast<const EmscriptenMouseEvent*>(event);
    _out.EventTime(e.timestamp / 1000.0);
    glm::vec2 px = ToPixels(static_cast<double>(e.targetX), static_cast<double>(e.targetY));
    switch (type) {
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (e.button == 0) _pointers.MouseDown(px, e.ctrlKey || e.shiftKey, _out);
            break;
        case EMSCRIPTEN_EVENT_MOUSEMOVE:
            _pointers.MouseMove(px, _out);
            break;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (e.button == 0) _pointers.MouseUp(px, _out);
            break;
        default:
            _pointers.MouseUp(px, _out);
            break;  // the pointer left the canvas
    }
    _out.EventTime(std::numeric_limits<double>::quiet_NaN());
}

void WebEvents::OnWheel(const void* event) {
    // Stamped with the time of the last Tick, the same clock by which Tick later judges that the
    // wheel has gone idle.
    _pointers.Wheel(Notches(*static_cast<const EmscriptenWheelEvent*>(event)), _nowMs, _out);
}

void WebEvents::OnResize() {
    // The listener hears only of real changes, so an event followed by the check in Tick reports
    // one resize once.
    if (_canvas.UpdateSize()) _out.Resized(_canvas.DrawableSize());
}

void WebEvents::OnVisibility(bool hidden) {
    // A repeated report of the same state is dropped, so losing and gaining focus alternate for
    // the listener.
    if (hidden == _hidden) return;
    _hidden = hidden;
    if (hidden) {
        // The order matters: fingers are lifted while the listener still has focus, losing focus
        // commits the store, and only then may `_onHidden` flush what was committed.
        _pointers.LiftAll(_out);
        _out.FocusChanged(false);
        if (_onHidden) _onHidden();
    } else {
        _out.FocusChanged(true);
    }
}

void WebEvents::Tick(uint32_t nowMs) {
    _nowMs = nowMs;
    _pointers.Tick(nowMs, _out);
    OnResize();
}

}  // namespace hive
