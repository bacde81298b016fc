#pragma once
// Screen: the size of the drawable in pixels, the origin at its bottom left. The device
// backend sets it from the window; tests and headless runs get a portrait phone screen
// until they set another one. Cameras and screen-space canvases read it on every call,
// so a resize is seen at once.
#include "platform/engine.h"
#include "platform/types.h"

namespace hive {

class Screen : public EngineService {
  public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;

    explicit Screen(Engine&) {}

    int width() const { return _width; }
    int height() const { return _height; }
    Vec2 size() const { return Vec2(static_cast<float>(_width), static_cast<float>(_height)); }
    // A minimised window reports zero: the last real size stays, so nothing divides by zero.
    void SetSize(int width, int height);

    // Raised after the size has changed (screen-space canvases re-lay themselves out).
    Event<> resized;

  private:
    int _width = kDefaultWidth;
    int _height = kDefaultHeight;
};

}  // namespace hive
