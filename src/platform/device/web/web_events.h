#pragma once
// The browser's events for the game: touches, mouse and wheel on the canvas through the
// PointerMapper (mapped exactly as on the desktop), resizes and orientation changes
// (the canvas follows the device pixel ratio), and the page's visibility: a hidden page, or
// one being left (pagehide), lifts every finger and loses focus, which pauses the game and
// commits the store, and then calls `onHidden` (the store's folder is flushed to IndexedDB at
// once there).
// Every touch the canvas receives is kept from the browser, so no scroll, pinch-zoom or
// pull-to-refresh takes it.
#include <cstdint>
#include <functional>

#include "platform/device/pointer_mapper.h"
#include "platform/device/web/web_canvas.h"

namespace hive {

class WebEvents {
  public:
    WebEvents(WebCanvas& canvas, DeviceListener& out, PinchSettings pinch = {});
    ~WebEvents();
    WebEvents(const WebEvents&) = delete;
    WebEvents& operator=(const WebEvents&) = delete;

    void SetOnHidden(std::function<void()> onHidden) { _onHidden = std::move(onHidden); }
    // Once a frame: ends idle wheel pinches, and catches a resize the browser reported
    // without an event (a canvas resized by the page's layout).
    void Tick(uint32_t nowMs);

    // A finger or the mouse button is down: the drawing buffer keeps its size until it lifts,
    // since a press and its lift measured in pixels of two sizes would read as a drag.
    bool pointersDown() const { return _pointers.activeFingerCount() > 0; }

    // Canvas CSS pixels (origin top left) to drawable pixels (origin bottom left).
    glm::vec2 ToPixels(double cssX, double cssY) const;

    // Called by the browser's callbacks (public so the C callbacks can reach them).
    void OnTouch(int eventType, const void* touchEvent);
    void OnMouse(int eventType, const void* mouseEvent);
    void OnWheel(const void* wheelEvent);
    void OnResize();
    void OnVisibility(bool hidden);

  private:
    void Listen(bool on);

    WebCanvas& _canvas;
    DeviceListener& _out;
    PointerMapper _pointers;
    std::function<void()> _onHidden;
    uint32_t _nowMs = 0;
    bool _hidden = false;
};

}  // namespace hive
