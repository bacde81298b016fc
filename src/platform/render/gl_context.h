#pragma once
// Where frames are drawn. The renderer only needs a current OpenGL ES 3 context, the
// framebuffer to draw into and its size in pixels; a window and a headless run differ in
// nothing else, which is why both hide behind this interface.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/render/gl.h"

namespace hive {

// A rectangle of a framebuffer in whole pixels, from its bottom left corner.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const PixelRect&) const = default;
};

class GlContext {
  public:
    virtual ~GlContext() = default;
    virtual bool MakeCurrent() = 0;
    // Size of Framebuffer() in pixels (a high-DPI window has more pixels than points).
    virtual glm::ivec2 DrawableSize() const = 0;
    // The framebuffer a frame goes to: 0 for a window, an FBO when headless.
    virtual GLuint Framebuffer() const = 0;
    // Shows the frame (swaps a window's buffers). Read pixels back before this.
    virtual void Present() = 0;
    // "OpenGL ES 3.2 Mesa 22.3.6 (llvmpipe ...)": for the log.
    virtual std::string Describe() const;
    // True where every instance of an instanced draw costs the GL below a draw's set-up of its
    // own (a browser's WebGL over a software rasteriser): the renderer then draws crowds of
    // small meshes as copies in one buffer instead (RendererOptions::crowdCopies).
    virtual bool InstancesCostDraws() const { return false; }
};

}  // namespace hive
