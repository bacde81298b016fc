#pragma once
// The one place that includes the OpenGL ES 3 header. Only what both desktop Mesa and
// WebGL2 offer is used (no buffer mapping, no geometry shaders, GLSL 300 es), so the
// same renderer can later run in a browser.
//
// Every draw goes through CountedDraw*: the renderer reports draw calls per frame and
// the benchmark holds it to a budget, so none may slip past the counter.
#include <GLES3/gl3.h>

#include <string>

namespace hive::gl {

// Draw calls issued since the last ResetDrawCalls().
int DrawCalls();
void ResetDrawCalls();

void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset);
void DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances);
void DrawArrays(GLenum mode, GLint first, GLsizei count);

// Debug builds log every pending GL error with the place it was noticed; release builds
// skip the query (glGetError stalls a real GPU pipeline).
void CheckErrors(const char* where);

// Compiles and links a program from GLSL 300 es sources; logs the compiler's or the
// linker's message with Log::Error and returns 0 on failure. `name` names it in the log.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace hive::gl
