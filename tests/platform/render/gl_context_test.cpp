/*
 * Checks the offscreen OpenGL context, how rendering behaves when no context can be made, and how
 * shader build errors are reported. Tests that need a context create their own and stop if that
 * fails. Log capture is wrapped around the calls whose messages are counted, so the counts cover
 * just those calls.
 */
#include "platform/device/offscreen_gl_context.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "platform/log.h"
#include "platform/render/renderer.h"

namespace hive {
namespace {

TEST(OffscreenGlContext, ResizesAndRefusesImpossibleSizes) {
    auto context = OffscreenGlContext::Create(64, 32);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->DrawableSize(), glm::ivec2(64, 32));
    EXPECT_TRUE(context->Resize(100, 50));
    EXPECT_EQ(context->DrawableSize(), glm::ivec2(100, 50));
    EXPECT_FALSE(context->Resize(0, 50));
    EXPECT_FALSE(context->Resize(1 << 30, 50));
    // The refused sizes must leave the earlier 100 by 50 surface in place.
    EXPECT_EQ(context->DrawableSize(), glm::ivec2(100, 50));
    Log::StartCapture();
    EXPECT_EQ(OffscreenGlContext::Create(-1, 10), nullptr);
    EXPECT_EQ(Log::CountContaining("cannot be drawn", LogLevel::Error), 1);
    Log::StopCapture();
}

// With no GL driver at all (here: the GL dispatcher pointed at no vendor), a headless run
// goes on without drawing and says so once. A child process, so the environment is fresh.
TEST(OffscreenGlContext, WithoutAnyGlAHeadlessRunGoesOnAndSaysSoOnce) {
    // The threadsafe style starts the test binary again for the child, so no driver loaded by an
    // earlier test is carried over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child sets the variable before its first Create, tries twice, then renders a frame
    // through a Renderer with no context. It reports on stderr, which the pattern at the end is
    // matched against, so both attempts and the render together may log one warning. Leaving
    // through _exit skips the normal exit handlers.
    EXPECT_EXIT(
        {
            setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/no_vendor.json", 1);
            Log::StartCapture();
            bool none = !OffscreenGlContext::Create(64, 64) && !OffscreenGlContext::Create(64, 64);
            Renderer renderer(nullptr);
            RenderFrame frame;
            frame.AddText("still running", {0, 0, 64, 64}, TextLayout{}, glm::vec4(1));
            renderer.Render(frame);
            int warnings = Log::CountContaining("no OpenGL ES 3 available", LogLevel::Warning);
            std::cerr << "contexts " << (none ? "none" : "some") << ", warnings " << warnings << std::endl;
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "contexts none, warnings 1");
}

TEST(GlProgram, CompilerAndLinkerMessagesReachTheLog) {
    // Building a program needs a current context, so this one has to outlive the GL calls below,
    // glDeleteProgram included.
    auto context = OffscreenGlContext::Create(8, 8);
    ASSERT_NE(context, nullptr);
    const char* vertex = "#version 300 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    const char* broken =
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = undefinedThing; }\n";
    const char* fragment =
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    Log::StartCapture();
    EXPECT_EQ(gl::BuildProgram("broken", vertex, broken), 0u);
    EXPECT_EQ(Log::CountContaining("shader broken (fragment) does not compile", LogLevel::Error), 1);
    GLuint ok = gl::BuildProgram("fine", vertex, fragment);
    EXPECT_NE(ok, 0u);
    // Still 1 after the second build, so the good program added no error of its own.
    EXPECT_EQ(Log::CountContaining("render:", LogLevel::Error), 1);
    Log::StopCapture();
    glDeleteProgram(ok);
}

}  // namespace
}  // namespace hive
