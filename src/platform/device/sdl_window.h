#pragma once
// The game's window: an SDL2 window with an OpenGL ES 3.0 context (depth and stencil,
// vsync), resizable, portrait by default and high-DPI aware, so the drawable may have
// more pixels than the window has points. It is a GlContext, so the renderer draws into
// it exactly as into an offscreen target.
#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "platform/render/gl_context.h"
#include "platform/render/image.h"

namespace hive {

struct WindowOptions {
    std::string title = "Hive Isles";
    int width = 540;  // points
    int height = 960;
    bool resizable = true;
    bool vsync = true;
};

class SdlWindow final : public GlContext {
  public:
    // Null, with one clear message, when there is no display or no OpenGL ES 3; a caller
    // that gives `whyNot` gets the message there instead and says it itself.
    static std::unique_ptr<SdlWindow> Create(const WindowOptions& options = {},
                                             std::string* whyNot = nullptr);
    ~SdlWindow() override;

    bool MakeCurrent() override;
    glm::ivec2 DrawableSize() const override;
    GLuint Framebuffer() const override { return 0; }
    void Present() override;
    // Shows only `rect` of the frame just drawn and leaves the rest of the window as it was,
    // without swapping buffers (so the next frame starts from the same back buffer). Where the
    // window cannot (not X11 with GLX_MESA_copy_sub_buffer, which Mesa's drivers offer),
    // canPresentRect() is false and PresentRect does nothing and returns false.
    bool canPresentRect() const { return _copySubBuffer != nullptr; }
    bool PresentRect(const PixelRect& rect);

    glm::ivec2 WindowSize() const;  // points, what SDL's mouse events use
    // Fullscreen at the desktop's resolution, or back to the window it was.
    void ToggleFullscreen();
    bool fullscreen() const;
    // The picture the desktop shows for the window (RGBA, rows from the top).
    void SetIcon(const Image& icon);
    // The refresh rate of the display the window is on, in Hz; 0 when the display does not say.
    double RefreshRate() const;
    SDL_Window* handle() const { return _window; }

  private:
    SdlWindow() = default;
    SDL_Window* _window = nullptr;
    SDL_GLContext _context = nullptr;
    // GLX's, looked up through SDL so that nothing links against GLX itself.
    using CopySubBuffer = void (*)(void* display, unsigned long drawable, int x, int y, int width,
                                   int height);
    using CurrentDisplay = void* (*)();
    using CurrentDrawable = unsigned long (*)();
    CopySubBuffer _copySubBuffer = nullptr;
    CurrentDisplay _currentDisplay = nullptr;
    CurrentDrawable _currentDrawable = nullptr;
    void FindCopySubBuffer();
};

}  // namespace hive
