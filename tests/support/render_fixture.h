#pragma once
// A small offscreen renderer for tests. Rendering tests need GL: the machines that run
// them have Mesa's software rasteriser, so a missing context is a failure, not a skip.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <memory>

#include "platform/device/offscreen_gl_context.h"
#include "platform/engine.h"
#include "platform/render/render_service.h"
#include "platform/render/renderer.h"

namespace hive::test {

// Euler angles in degrees, composed as the engine does: q = Ry * Rx * Rz.
inline glm::quat EulerDegrees(float x, float y, float z) {
    return glm::angleAxis(glm::radians(y), glm::vec3(0, 1, 0)) *
           glm::angleAxis(glm::radians(x), glm::vec3(1, 0, 0)) *
           glm::angleAxis(glm::radians(z), glm::vec3(0, 0, 1));
}

// Draws the engine's next frame into `context` and reads it back; the game's own run draws
// nowhere, so the context is lent for that frame only.
inline bool DrawNextFrame(Engine& engine, GlContext& context, Image& shot) {
    auto& render = engine.Service<RenderService>();
    render.SetContext(&context);
    engine.RunFrames(1);
    const bool read = render.ReadPixels(shot);
    render.SetContext(nullptr);
    return read;
}

class RenderFixture : public ::testing::Test {
  protected:
    void StartRenderer(int width, int height) {
        context = OffscreenGlContext::Create(width, height);
        ASSERT_NE(context, nullptr)
            << "no offscreen OpenGL ES 3 context (is Mesa's libgl1-mesa-dri installed?)";
        renderer = std::make_unique<Renderer>(context.get());
        ASSERT_TRUE(renderer->drawing());
    }
    void SetUp() override { StartRenderer(160, 240); }
    void TearDown() override {
        renderer.reset();
        context.reset();
    }

    Image RenderAndRead(const RenderFrame& frame) {
        renderer->Render(frame);
        Image image;
        EXPECT_TRUE(renderer->ReadPixels(image));
        return image;
    }
    // Pixel at screen coordinates (origin bottom left) of an image read back.
    static glm::ivec4 Pixel(const Image& image, int x, int yFromBottom) {
        const uint8_t* p = image.At(x, image.height - 1 - yFromBottom);
        return glm::ivec4(p[0], p[1], p[2], p[3]);
    }

    std::unique_ptr<OffscreenGlContext> context;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace hive::test
