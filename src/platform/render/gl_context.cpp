/*
 * Builds the default context description from GL's version and renderer strings, with fixed text
 * where glGetString returns null.
 */
#include "platform/render/gl_context.h"

#include "platform/log.h"

namespace hive {

std::string GlContext::Describe() const {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return Str(version ? version : "no GL", " (", renderer ? renderer : "?", ")");
}

}  // namespace hive
