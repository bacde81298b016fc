// The post-process: the map drawn into targets of its own, blurred at half size and
// darkened back onto the screen.
#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/render/renderer_impl.h"

namespace hive {

using namespace render_detail;

void Renderer::Impl::ReleasePostTargets() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneTexture) glDeleteTextures(1, &sceneTexture);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    for (int i = 0; i < 2; ++i) {
        if (blurFbo[i]) glDeleteFramebuffers(1, &blurFbo[i]);
        if (blurTexture[i]) glDeleteTextures(1, &blurTexture[i]);
        blurFbo[i] = blurTexture[i] = 0;
    }
    sceneFbo = sceneTexture = sceneDepth = 0;
    postSize = {0, 0};
    postMapValid = false;
}

void Renderer::Impl::EnsurePostTargets(glm::ivec2 size) {
    if (size == postSize && sceneFbo) return;
    ReleasePostTargets();
    sceneTexture = MakeTexture(size.x, size.y, nullptr, true);
    glGenRenderbuffers(1, &sceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sceneTexture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
    for (int i = 0; i < 2 && ok; ++i) {
        blurTexture[i] = MakeTexture(half.x, half.y, nullptr, true);
        glGenFramebuffers(1, &blurFbo[i]);
        glBindFramebuffer(GL_FRAMEBUFFER, blurFbo[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, blurTexture[i], 0);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    gl::CheckErrors("post-process targets");
    if (!ok) {
        Log::Error(
            Str("render: no ", size.x, "x", size.y, " post-processing targets; the map is drawn plain"));
        ReleasePostTargets();
        return;
    }
    postSize = size;
}

void Renderer::Impl::ApplyPost(const PostProcessSettings& post, glm::ivec2 size, GLuint target, bool blur) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    glActiveTexture(GL_TEXTURE0);
    if (blur) {
        glm::ivec2 half = glm::max(size / 2, glm::ivec2(1));
        float radius = std::isfinite(post.blurRadius) ? std::clamp(post.blurRadius, 0.0f, 64.0f) : 0.0f;
        float tap = radius / 4.0f;  // nine taps span the radius on each side
        glUseProgram(blurProgram.id);
        glUniform1i(blurProgram.source, 0);
        // Horizontal into the first half-size target, vertical into the second.
        glViewport(0, 0, half.x, half.y);
        glBindFramebuffer(GL_FRAMEBUFFER, blurFbo[0]);
        glBindTexture(GL_TEXTURE_2D, sceneTexture);
        glUniform2f(blurProgram.step, tap / static_cast<float>(size.x), 0.0f);
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
        glBindFramebuffer(GL_FRAMEBUFFER, blurFbo[1]);
        glBindTexture(GL_TEXTURE_2D, blurTexture[0]);
        glUniform2f(blurProgram.step, 0.0f, tap / static_cast<float>(size.y));
        gl::DrawArrays(GL_TRIANGLES, 0, 3);
    }

    glViewport(0, 0, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glClearStencil(0);
    glStencilMask(0xFF);
    glClear(GL_STENCIL_BUFFER_BIT);
    glUseProgram(compositeProgram.id);
    glUniform1i(compositeProgram.source, 0);
    float darken = std::isfinite(post.darken) ? std::clamp(post.darken, 0.0f, 1.0f) : 0.0f;
    glUniform1f(compositeProgram.brightness, 1.0f - darken);
    glBindTexture(GL_TEXTURE_2D, blurTexture[1]);
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace hive
