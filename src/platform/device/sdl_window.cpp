/*
 * Opens an SDL window with an OpenGL ES 3 context and shows what is drawn in it, either whole by
 * swapping buffers or in part through a GLX extension. Create does the steps in a fixed order:
 * video driver, GL attributes, window, context, then the search for the partial copy, which needs
 * the context. A failure up to the context gives null and a reason, while missing vsync or partial
 * copy only costs that feature. The destructor undoes the steps in reverse and also cleans up
 * after a half-finished Create.
 */
#include "platform/device/sdl_window.h"

#include "platform/log.h"

namespace hive {

std::unique_ptr<SdlWindow> SdlWindow::Create(const WindowOptions& options, std::string* whyNot) {
    // The reason goes to one place only: to the caller if it gave whyNot, otherwise to the log.
    auto fail = [whyNot](const std::string& message) {
        if (whyNot) {
            *whyNot = message;
        } else {
            Log::Warn("window: " + message);
        }
    };
    // With no display SDL falls back to its offscreen driver, which would play the game in
    // a window nobody sees; that driver counts only when asked for (tests do). A desktop
    // without X or Wayland may still have a console screen (KMSDRM); trying only that
    // keeps the other drivers from printing their complaints.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as not asked.
    const bool driverAsked = asked && *asked;
    const bool consoleOnly = !driverAsked && !SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY");
    // Must come before SDL_InitSubSystem, which picks the driver.
    if (consoleOnly) SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        fail(consoleOnly
                 ? std::string("no display (DISPLAY and WAYLAND_DISPLAY are unset, and no console screen)")
                 : Str("no display (", SDL_GetError(), ")"));
        return nullptr;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverAsked && driver &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        // No SdlWindow exists yet whose destructor would do this, so the subsystem is shut down by
        // hand.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        fail(Str("no display (only SDL's ", driver, " video driver)"));
        return nullptr;
    }
    // Made only after the video subsystem is up, because the destructor quits it unconditionally.
    // From here on, an early return needs no cleanup of its own.
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    // SDL reads these attributes when it creates the window and the context, so they are set
    // before both. The reset drops whatever an earlier window in the process had asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags =
        SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    // A width or height of zero or less falls back to 540 by 960, each on its own: 800 by 0 opens
    // as 800 by 960.
    w->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width > 0 ? options.width : 540,
                                  options.height > 0 ? options.height : 960, flags);
    if (!w->_window) {
        fail(Str("cannot open a window (", SDL_GetError(), ")"));
        return nullptr;  // the destructor shuts the video subsystem down again
    }
    w->_context = SDL_GL_CreateContext(w->_window);
    if (!w->_context) {
        fail(Str("no OpenGL ES 3 context (", SDL_GetError(), ")"));
        return nullptr;
    }
    // The swap interval belongs to the current context, which SDL_GL_CreateContext has just set. A
    // refusal isn't fatal; frames are then shown without waiting for the screen.
    if (options.vsync && SDL_GL_SetSwapInterval(1) != 0) {
        Log::Debug(Str("window: no vsync (", SDL_GetError(), ")"));
    }
    w->FindCopySubBuffer();
    glm::ivec2 px = w->DrawableSize(), pt = w->WindowSize();
    Log::Debug(Str("window: ", pt.x, "x", pt.y, " points, ", px.x, "x", px.y, " pixels, ", w->Describe()));
    return w;
}

SdlWindow::~SdlWindow() {
    // The context goes before the window it was made for. Either may be null when Create gave up
    // halfway.
    if (_context) SDL_GL_DeleteContext(_context);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // SDL keeps some state until SDL_Quit; free it once nothing of SDL is in use.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

bool SdlWindow::MakeCurrent() {
    return _context && SDL_GL_MakeCurrent(_window, _context) == 0;
}

// In pixels, as GL's viewport counts, while WindowSize is in the points of mouse coordinates. On a
// high-DPI screen a window of 540 by 960 points may have 1080 by 1920 pixels.
glm::ivec2 SdlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

glm::ivec2 SdlWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

double SdlWindow::RefreshRate() const {
    SDL_DisplayMode mode;
    // Zero means the rate is unknown, whether the query fails or SDL itself reports no rate, so
    // callers must not divide by it unchecked.
    if (SDL_GetWindowDisplayMode(_window, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void SdlWindow::Present() {
    SDL_GL_SwapWindow(_window);
}

// Each early return leaves partial presenting off, and PresentRect then answers false. The GLX
// functions are looked up at run time, so the program needn't link against GLX.
void SdlWindow::FindCopySubBuffer() {
    // Only an X11 window whose context SDL made with GLX (not EGL) has a GLX drawable.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0) return;
    using CurrentContext = void* (*)();
    using QueryContext = int (*)(void* display, void* context, int attribute, int* value);
    using QueryExtensions = const char* (*)(void* display, int screen);
    auto currentContext = reinterpret_cast<CurrentContext>(SDL_GL_GetProcAddress("glXGetCurrentContext"));
    auto queryContext = reinterpret_cast<QueryContext>(SDL_GL_GetProcAddress("glXQueryContext"));
    auto queryExtensions =
        reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    auto currentDisplay = reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
    auto currentDrawable = reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
    if (!currentContext || !queryContext || !queryExtensions || !currentDisplay || !currentDrawable) return;
    if (!MakeCurrent()) return;
    void* context = currentContext();
    void* display = currentDisplay();
    // Under EGL the GLX functions may well be found, but no GLX context is current, which is what
    // gives that case away.
    if (!context || !display || currentDrawable() == 0) return;
    constexpr int kGlxScreen = 0x800C;
    int screen = 0;
    // glXQueryContext returns 0 on success, unlike most of the calls here, where 0 or null means
    // failure.
    if (queryContext(display, context, kGlxScreen, &screen) != 0) return;
    const char* extensions = queryExtensions(display, screen);
    // The extension list has to be asked, because GLX may hand out a non-null address even for a
    // function the driver doesn't support.
    if (!extensions || !SDL_strstr(extensions, "GLX_MESA_copy_sub_buffer")) return;
    _copySubBuffer = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    _currentDisplay = currentDisplay;
    _currentDrawable = currentDrawable;
    if (_copySubBuffer)
        Log::Debug("window: frames that change in part are shown in part (GLX_MESA_copy_sub_buffer)");
}

// True means nothing is left to do, which includes an empty rectangle; false means nothing was
// shown and the caller has to present the whole frame instead.
bool SdlWindow::PresentRect(const PixelRect& rect) {
    if (!_copySubBuffer) return false;
    if (rect.empty()) return true;
    // Asked again on every call rather than remembered, so the copy goes to whatever drawable is
    // current on this thread. The window's context must therefore be current here.
    void* display = _currentDisplay();
    const unsigned long drawable = _currentDrawable();
    if (!display || drawable == 0) return false;
    // The copy flushes the drawing first, and its rectangle counts from the bottom left as GL's do.
    _copySubBuffer(display, drawable, rect.x, rect.y, rect.width, rect.height);
    return true;
}

void SdlWindow::ToggleFullscreen() {
    // The state is read back from SDL rather than kept in a member, so a failed switch can't leave
    // it wrong. The desktop kind keeps the screen's display mode and resizes the window to fit, so
    // the drawable size changes.
    const bool to = !fullscreen();
    if (SDL_SetWindowFullscreen(_window, to ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warn(Str("window: cannot switch fullscreen (", SDL_GetError(), ")"));
}

bool SdlWindow::fullscreen() const {
    // SDL's desktop flag includes the plain fullscreen bit, so either kind of fullscreen counts.
    return (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void SdlWindow::SetIcon(const Image& icon) {
    if (icon.empty()) return;
    // The surface borrows the icon's pixels instead of copying them, and SDL_FreeSurface leaves
    // them alone. SDL asks for a non-const pointer, hence the cast. Rows are tightly packed with
    // four bytes a pixel, so an icon 64 wide has 256 bytes to a row.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels.data()), icon.width, icon.height,
                                           32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(_window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
}

}  // namespace hive
