#include "platform/device/sdl_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "platform/device/sdl_event_pump.h"
#include "platform/render/renderer.h"

namespace hive {
namespace {

class NullListener : public DeviceListener {
  public:
    void TouchDown(int, glm::vec2) override {}
    void TouchMove(int, glm::vec2) override {}
    void TouchUp(int, glm::vec2) override {}
};

// Opens a window, draws a frame into it, reads it back, presents it and pumps events.
// Returns what went wrong, or an empty string.
std::string DrawIntoAWindow() {
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(WindowOptions{"test", 90, 160});
    if (!window) return "no window";
    if (window->WindowSize() != glm::ivec2(90, 160)) return "wrong window size";
    if (window->DrawableSize() != glm::ivec2(90, 160)) return "wrong drawable size";
    {
        Renderer renderer(window.get());
        if (!renderer.drawing()) return "the renderer does not draw into the window";
        RenderFrame frame;
        frame.clearColor = glm::vec4(0, 0, 0, 1);
        frame.AddQuad({0, 0, 45, 160}, glm::vec4(1, 0, 0, 1));
        renderer.Render(frame);
        Image image;
        if (!renderer.ReadPixels(image)) return "no pixels";
        if (image.At(10, 80)[0] != 255 || image.At(80, 80)[0] != 0) return "the frame is not what was drawn";
        window->Present();
    }
    SdlEventPump pump(*window);
    NullListener listener;
    pump.Pump(listener);
    return "";
}

// SDL's offscreen video driver gives a real SDL window and GL context with no display, so
// the window path runs where the tests run. It runs in a child process that ends with
// _exit: SDL's EGL teardown leaves a few bytes behind in the driver, which the leak
// checker would otherwise blame on this test.
TEST(SdlWindow, OpensWithAGlContextTheRendererDrawsInto) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
            std::string failure = DrawIntoAWindow();
            std::cerr << (failure.empty() ? "window ok" : failure) << std::endl;
            _exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "window ok");
}

}  // namespace
}  // namespace hive
