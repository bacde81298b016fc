/*
 * Wraps GL draws, error checks and program building. The three draw functions share one counter
 * that ResetDrawCalls zeroes and DrawCalls reads, so a per-frame figure needs a reset for each
 * frame. BuildProgram compiles both stages through Compile, links them and hands the program to
 * the caller, with 0 for failure at either step. Apart from reading and resetting the counter, the
 * work here needs a current GL context.
 */
#include "platform/render/gl.h"

#include <vector>

#include "platform/log.h"

namespace hive::gl {

namespace {
int g_drawCalls = 0;

#ifndef NDEBUG
const char* ErrorName(GLenum e) {
    switch (e) {
        case GL_INVALID_ENUM:
            return "GL_INVALID_ENUM";
        case GL_INVALID_VALUE:
            return "GL_INVALID_VALUE";
        case GL_INVALID_OPERATION:
            return "GL_INVALID_OPERATION";
        case GL_INVALID_FRAMEBUFFER_OPERATION:
            return "GL_INVALID_FRAMEBUFFER_OPERATION";
        case GL_OUT_OF_MEMORY:
            return "GL_OUT_OF_MEMORY";
        default:
            return "unknown GL error";
    }
}
#endif

GLuint Compile(const char* name, GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The reported length includes the terminating NUL; with no log at all, one zero byte
        // still gives the message a valid empty string.
        std::vector<char> text(length > 1 ? length : 1, '\0');
        glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
        Log::Error(Str("render: shader ", name, (stage == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)"),
                       " does not compile: ", text.data()));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
}  // namespace

int DrawCalls() {
    return g_drawCalls;
}
void ResetDrawCalls() {
    g_drawCalls = 0;
}

void DrawElements(GLenum mode, GLsizei count, GLenum type, const void* offset) {
    if (count <= 0) return;
    ++g_drawCalls;
    glDrawElements(mode, count, type, offset);
}

// A whole batch counts as one draw call however many instances it has; an empty one is neither
// issued nor counted.
void DrawElementsInstanced(GLenum mode, GLsizei count, GLenum type, const void* offset, GLsizei instances) {
    if (count <= 0 || instances <= 0) return;
    ++g_drawCalls;
    glDrawElementsInstanced(mode, count, type, offset, instances);
}

void DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (count <= 0) return;
    ++g_drawCalls;
    glDrawArrays(mode, first, count);
}

void CheckErrors(const char* where) {
#ifndef NDEBUG
    // GL can hold several error flags, so they are read until none is left; the cap ends the loop
    // should glGetError keep reporting.
    for (int guard = 0; guard < 16; ++guard) {
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) return;
        Log::Error(Str("render: ", ErrorName(e), " at ", where));
    }
#else
    (void)where;
#endif
}

GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource) {
    // Both stages are compiled before either result is tested, so one run logs the errors of both.
    GLuint vs = Compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // A shader attached to a program is only marked for deletion here; GL frees it along with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> text(length > 1 ? length : 1, '\0');
        glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
        Log::Error(Str("render: program ", name, " does not link: ", text.data()));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace hive::gl
