#pragma once
// The page's canvas as the game's screen: a WebGL2 context (depth and stencil, which the UI
// masks need and WebGL leaves out by default) drawn at the pixel ratio it is given
// (DrawResolution says which: at most two device pixels per CSS pixel unless the player asks
// for all of them). The canvas element is sized by the page's CSS; the drawing buffer follows
// it on every resize and orientation change.
#include <memory>
#include <string>

#include "platform/render/gl_context.h"

namespace hive {

class WebCanvas final : public GlContext {
  public:
    // Null, with the reason in `whyNot`, when the browser offers no WebGL2.
    static std::unique_ptr<WebCanvas> Create(const std::string& selector, std::string& whyNot);
    ~WebCanvas() override;

    bool MakeCurrent() override;
    glm::ivec2 DrawableSize() const override { return _pixels; }
    GLuint Framebuffer() const override { return 0; }
    // WebGL checks and forwards each instance of a draw: crowds are drawn as copies.
    bool InstancesCostDraws() const override { return true; }
    // The browser shows the frame when the main loop's callback returns.
    void Present() override {}

    // Matches the drawing buffer to the element's CSS size times the pixel ratio; true when
    // that changed the size.
    bool UpdateSize();
    // The device pixels to draw per CSS pixel; the next UpdateSize() applies it.
    void SetPixelRatio(double ratio) { _ratio = ratio; }
    static double DevicePixelRatio();
    glm::dvec2 cssSize() const { return _css; }
    const std::string& selector() const { return _selector; }

  private:
    WebCanvas() = default;
    std::string _selector;
    int _context = 0;  // EMSCRIPTEN_WEBGL_CONTEXT_HANDLE
    glm::ivec2 _pixels{0, 0};
    glm::dvec2 _css{0.0, 0.0};
    double _ratio = 1.0;
};

}  // namespace hive
