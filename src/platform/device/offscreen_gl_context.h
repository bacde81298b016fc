#pragma once
// The offscreen OpenGL ES 3 context of tests, benchmarks and headless screenshots. Its
// EGL side stays in the source file: nothing outside the device folder sees an EGL type.
#include <memory>
#include <string>

#include "platform/render/gl_context.h"

namespace hive {

// A context with no display at all: EGL on Mesa's surfaceless platform (falling back to
// EGL's device platform), drawing into an offscreen framebuffer object with colour,
// depth and stencil. Works with the software rasteriser and no X server, which is what
// the tests, the benchmarks and headless screenshots run on.
class OffscreenGlContext final : public GlContext {
  public:
    // Null when no OpenGL ES 3 can be had; the first failure in a process is logged
    // once as a warning, later ones are silent (a headless run goes on without drawing).
    // A caller that gives `whyNot` gets the reason there instead and says it itself.
    static std::unique_ptr<OffscreenGlContext> Create(int width, int height, std::string* whyNot = nullptr);
    ~OffscreenGlContext() override;

    bool MakeCurrent() override;
    glm::ivec2 DrawableSize() const override { return _size; }
    GLuint Framebuffer() const override { return _fbo; }
    void Present() override;

    // Reallocates the framebuffer; false (size unchanged) for a size GL refuses.
    bool Resize(int width, int height);

  private:
    OffscreenGlContext() = default;
    bool AllocateTargets(int width, int height);

    void* _context = nullptr;  // EGLContext
    GLuint _fbo = 0;
    GLuint _colour = 0;
    GLuint _depthStencil = 0;
    glm::ivec2 _size{0, 0};
};

}  // namespace hive
