/*
 * Sets up an OpenGL ES 3 context through EGL with no window or surface, and gives it a framebuffer
 * of its own to draw into. Create gets the display, then the context, makes it current and only
 * then allocates the targets, since GL calls need a current context. The contexts share one
 * display, which the destructor leaves open. Why Create failed goes to the caller's string when
 * there is one, otherwise to a warning logged once per process.
 */
#include "platform/device/offscreen_gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "platform/log.h"

namespace hive {

namespace {

bool g_warnedNoGl = false;

thread_local std::string* g_whyNot = nullptr;  // the caller's, during one Create

// When the caller gave a string, the reason goes there and nothing is logged, which leaves the one
// warning for a caller that gave none.
void WarnNoGlOnce(const std::string& why) {
    if (g_whyNot) {
        *g_whyNot = Str("no OpenGL ES 3 available (", why, ")");
        return;
    }
    if (g_warnedNoGl) return;
    g_warnedNoGl = true;
    Log::Warn(Str("render: no OpenGL ES 3 available (", why, "); running without drawing"));
}

// Matches whole names in a space-separated list. A bare strstr would find EGL_EXT_platform inside
// EGL_EXT_platform_base. A null list, which eglQueryString returns on failure, counts as having no
// extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
        // The test against list comes first, so p[-1] is not read before the start of the string.
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    }
    return false;
}

// One display per process, initialised on first use and kept: tearing EGL down and
// bringing it up again between tests is where drivers misbehave, and it costs time.
EGLDisplay g_display = EGL_NO_DISPLAY;
// Failure is remembered as well: later calls get EGL_NO_DISPLAY at once, and g_displayFailure
// still holds the reason.
bool g_displayTried = false;
std::string g_displayFailure;

// Getting a display handle does not mean that its driver works, so initialising is part of the
// attempt. Either failure gives EGL_NO_DISPLAY, and the caller can go on to the next platform.
EGLDisplay TryPlatform(PFNEGLGETPLATFORMDISPLAYEXTPROC getDisplay, EGLenum platform, void* native) {
    EGLDisplay d = getDisplay(platform, native, nullptr);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (!eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
    return d;
}

EGLDisplay HeadlessDisplay() {
    if (g_displayTried) return g_display;
    g_displayTried = true;
    // Asked without a display, EGL lists the client extensions, which say what kinds of display
    // can be opened.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Both tests are needed, because eglGetProcAddress may return a pointer even for a function
    // that is not supported.
    if (!getDisplay || !HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
        g_displayFailure = "EGL has no platform displays";
        return EGL_NO_DISPLAY;
    }
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        // A failure here leaves g_display at EGL_NO_DISPLAY, which the device loop below needs in
        // order to run.
        g_display = TryPlatform(getDisplay, EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
        if (g_display != EGL_NO_DISPLAY) return g_display;
    }
    // Some drivers only offer headless rendering through an enumerated device.
    auto queryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    if (queryDevices && HasExtension(clientExtensions, "EGL_EXT_platform_device")) {
        EGLDeviceEXT devices[8];
        EGLint count = 0;
        if (queryDevices(8, devices, &count)) {
            // The first device that initialises is kept; at most eight are looked at.
            for (EGLint i = 0; i < count && g_display == EGL_NO_DISPLAY; ++i) {
                g_display = TryPlatform(getDisplay, EGL_PLATFORM_DEVICE_EXT, devices[i]);
            }
            if (g_display != EGL_NO_DISPLAY) return g_display;
        }
    }
    g_displayFailure = "neither EGL's surfaceless nor its device platform initialises";
    return EGL_NO_DISPLAY;
}

}  // namespace

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::Create(int width, int height, std::string* whyNot) {
    // Clears g_whyNot on every way out of Create, so it cannot be left pointing at a string that
    // no longer exists.
    struct Reason {
        explicit Reason(std::string* out) { g_whyNot = out; }
        ~Reason() { g_whyNot = nullptr; }
    } reason(whyNot);
    if (width <= 0 || height <= 0) {
        // A caller's mistake, not a missing driver: say so without using up the one warning.
        Log::Error(Str("render: an offscreen target of ", width, "x", height, " pixels cannot be drawn"));
        return nullptr;
    }
    EGLDisplay display = HeadlessDisplay();
    if (display == EGL_NO_DISPLAY) {
        WarnNoGlOnce(g_displayFailure);
        return nullptr;
    }
    // Has to come before eglCreateContext, which makes a context for whichever API is bound on
    // this thread.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        WarnNoGlOnce("EGL does not offer OpenGL ES");
        return nullptr;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    // MakeCurrent passes no surface for drawing or reading, which EGL accepts only with this
    // extension.
    if (!HasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        WarnNoGlOnce("EGL cannot make a context current without a surface");
        return nullptr;
    }
    // The surface type defaults to window, so it is set to 0 here; otherwise configurations that
    // cannot draw to a window would be left out.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_SURFACE_TYPE, 0,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configCount = 0;
    // The call can succeed and still match nothing, so the count is checked too.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configCount) || configCount < 1) {
        if (!HasExtension(extensions, "EGL_KHR_no_config_context")) {
            WarnNoGlOnce("no EGL configuration renders OpenGL ES 3");
            return nullptr;
        }
        // With this extension a context can be made without any configuration, so finding none is
        // not yet a failure.
        config = EGL_NO_CONFIG_KHR;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        WarnNoGlOnce(Str("eglCreateContext failed with 0x", std::hex, eglGetError()));
        return nullptr;
    }
    std::unique_ptr<OffscreenGlContext> result(new OffscreenGlContext());
    // From here the destructor owns the context, so the early returns below release it along with
    // whatever was allocated.
    result->_context = context;
    if (!result->MakeCurrent()) {
        WarnNoGlOnce("the OpenGL ES context cannot be made current");
        return nullptr;
    }
    if (!result->AllocateTargets(width, height)) {
        WarnNoGlOnce(Str("no ", width, "x", height, " offscreen framebuffer can be made"));
        return nullptr;
    }
    Log::Debug(Str("render: offscreen ", width, "x", height, " on ", result->Describe()));
    return result;
}

OffscreenGlContext::~OffscreenGlContext() {
    if (!_context) return;
    // The framebuffer and renderbuffers belong to this context and can only be deleted by name
    // while it is current.
    if (MakeCurrent()) {
        if (_fbo) glDeleteFramebuffers(1, &_fbo);
        if (_colour) glDeleteRenderbuffers(1, &_colour);
        if (_depthStencil) glDeleteRenderbuffers(1, &_depthStencil);
    }
    // Released first, because EGL puts off destroying a context that is still current. Afterwards
    // this thread has no current context, so a caller using another one must make it current
    // again.
    eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_display, static_cast<EGLContext>(_context));
}

bool OffscreenGlContext::MakeCurrent() {
    return _context &&
           eglMakeCurrent(g_display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(_context));
}

void OffscreenGlContext::Present() {
    // There is no window to swap. This hands the pending commands to the driver without waiting
    // for them to finish.
    glFlush();
}

bool OffscreenGlContext::Resize(int width, int height) {
    if (width == _size.x && height == _size.y) return true;
    glm::ivec2 old = _size;
    if (AllocateTargets(width, height)) return true;
    // The failed attempt may already have replaced the storage, so it is allocated again at the
    // old size. What had been drawn is not brought back.
    AllocateTargets(old.x, old.y);
    return false;
}

bool OffscreenGlContext::AllocateTargets(int width, int height) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checked before anything is bound or allocated, so a refused size leaves the existing targets
    // as they were.
    if (width <= 0 || height <= 0 || width > maxSize || height > maxSize) return false;
    // The names are made once and kept; a later resize only gives the renderbuffers new storage.
    if (!_fbo) glGenFramebuffers(1, &_fbo);
    if (!_colour) glGenRenderbuffers(1, &_colour);
    if (!_depthStencil) glGenRenderbuffers(1, &_depthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, _colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, _depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    // Stays bound on return, so drawing goes to this framebuffer until something else is bound.
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthStencil);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::CheckErrors("offscreen framebuffer");
    // Changed only on success, so after a failure it still holds the last size that worked.
    if (complete) _size = {width, height};
    return complete;
}

}  // namespace hive
