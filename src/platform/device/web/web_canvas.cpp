#include "platform/device/web/web_canvas.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/math.h"

namespace hive {

std::unique_ptr<WebCanvas> WebCanvas::Create(const std::string& selector, std::string& whyNot) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_TRUE;
    attributes.antialias = EM_FALSE;
    // Screenshots read the frame back within it; the buffer need not outlive it.
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_DEFAULT;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector.c_str(), &attributes);
    if (context <= 0) {
        whyNot = "this browser offers no WebGL2";
        return nullptr;
    }
    std::unique_ptr<WebCanvas> canvas(new WebCanvas());
    canvas->_selector = selector;
    canvas->_context = static_cast<int>(context);
    if (!canvas->MakeCurrent()) {
        whyNot = "the WebGL2 context cannot be made current";
        return nullptr;
    }
    canvas->SetPixelRatio(std::min(DevicePixelRatio(), 2.0));
    canvas->UpdateSize();
    Log::Info(
        Str("web: canvas ", canvas->_pixels.x, "x", canvas->_pixels.y, " pixels, ", canvas->Describe()));
    return canvas;
}

WebCanvas::~WebCanvas() {
    if (_context > 0)
        emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_context));
}

bool WebCanvas::MakeCurrent() {
    return _context > 0 &&
           emscripten_webgl_make_context_current(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(_context)) ==
               EMSCRIPTEN_RESULT_SUCCESS;
}

double WebCanvas::DevicePixelRatio() {
    const double ratio = emscripten_get_device_pixel_ratio();
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1.0;
}

bool WebCanvas::UpdateSize() {
    double w = 0, h = 0;
    emscripten_get_element_css_size(_selector.c_str(), &w, &h);
    double ratio = _ratio;
    if (!std::isfinite(ratio) || ratio <= 0) ratio = 1.0;
    _css = {std::max(w, 1.0), std::max(h, 1.0)};
    // No more than 4096 pixels a side, which every WebGL2 implementation can draw.
    ratio = std::min(ratio, 4096.0 / std::max(_css.x, _css.y));
    glm::ivec2 pixels(std::max(1, TruncToInt(std::round(_css.x * ratio))),
                      std::max(1, TruncToInt(std::round(_css.y * ratio))));
    if (pixels == _pixels) return false;
    _pixels = pixels;
    emscripten_set_canvas_element_size(_selector.c_str(), pixels.x, pixels.y);
    return true;
}

}  // namespace hive
