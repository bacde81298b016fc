#include "platform/device/sdl_window.h"

#include <gtest/gtest.h>

#include <cstdlib>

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

// SDL's offscreen video driver gives a real SDL window and GL context with no display,
// so the window path is exercised where the tests run.
TEST(SdlWindow, OpensWithAGlContextTheRendererDrawsInto) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(WindowOptions{"test", 90, 160});
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->WindowSize(), glm::ivec2(90, 160));
    EXPECT_EQ(window->DrawableSize(), glm::ivec2(90, 160));
    {
        Renderer renderer(window.get());
        ASSERT_TRUE(renderer.drawing());
        RenderFrame frame;
        frame.clearColor = glm::vec4(0, 0, 0, 1);
        frame.AddQuad({0, 0, 45, 160}, glm::vec4(1, 0, 0, 1));
        renderer.Render(frame);
        Image image;
        ASSERT_TRUE(renderer.ReadPixels(image));
        EXPECT_EQ(image.At(10, 80)[0], 255);
        EXPECT_EQ(image.At(80, 80)[0], 0);
        window->Present();
    }
    SdlEventPump pump(*window);
    NullListener listener;
    pump.Pump(listener);
}

}  // namespace
}  // namespace hive
