// One frame's passes in order (the map, its post-process, the UI), and the frames drawn in
// part: which rectangle of the UI changed since the frame last drawn.
#include <algorithm>
#include <cmath>

#include "platform/math.h"
#include "platform/render/frame_hash.h"
#include "platform/render/renderer_impl.h"

namespace hive {

using namespace render_detail;

void Renderer::SetPartialFrames(bool on) {
    _impl->partialFrames = on;
    _impl->wholeNext = true;
}

bool Renderer::lastFramePartial() const {
    return _impl->lastPartial;
}

PixelRect Renderer::lastFrameRect() const {
    return _impl->lastRect;
}

void Renderer::DrawWholeNextFrame() {
    _impl->wholeNext = true;
}

void Renderer::Render(const RenderFrame& frame) {
    Impl& r = *_impl;
    r.stats = RenderStats{};
    r.lastPartial = false;
    if (!r.gl || !r.context->MakeCurrent()) return;
    glm::ivec2 size = r.context->DrawableSize();
    if (size.x <= 0 || size.y <= 0) return;
    gl::ResetDrawCalls();

    const bool whole = r.wholeNext;
    r.wholeNext = false;
    r.lastRect = PixelRect{0, 0, size.x, size.y};
    r.BuildUi(frame);

    GLuint target = r.context->Framebuffer();
    bool post = frame.post.active;
    if (post) {
        r.EnsurePostTargets(size);
        post = r.sceneFbo != 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, post ? r.sceneFbo : target);
    glViewport(0, 0, size.x, size.y);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    // Under the post-process the map is drawn and blurred into targets of its own. While it
    // stays the same (a popup over a still map, a tutorial hand moving over it) the blurred
    // picture of the frame before is used again: only the UI is drawn anew.
    bool reuseMap = false;
    if (post) {
        detail::FrameHasher f;
        detail::HashWorld(frame, f);
        f.Value(size);
        reuseMap = r.postMapValid && f.h == r.postMapHash;
        r.postMapHash = f.h;
        r.postMapValid = true;
    }
    if (reuseMap) {
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        // Drawn in part, only the pixels around what changed are drawn again: the map's
        // composite and the items that reach them, in the same order as a whole frame.
        PixelRect changed;
        const bool part = r.partialFrames && !whole && r.ChangedRect(frame, size, changed);
        if (part) {
            r.lastPartial = true;
            r.lastRect = changed;
            glEnable(GL_SCISSOR_TEST);
            glScissor(changed.x, changed.y, changed.width, changed.height);
        }
        if (!part || !changed.empty()) {
            r.ApplyPost(frame.post, size, target, false);
            r.DrawUi(size, part ? &changed : nullptr);
        }
        glDisable(GL_SCISSOR_TEST);
        r.RememberShown(true);
        glBindVertexArray(0);
        gl::CheckErrors("Render");
        r.stats.drawCalls = gl::DrawCalls();
        return;
    }
    glClearColor(frame.clearColor.x, frame.clearColor.y, frame.clearColor.z, frame.clearColor.w);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    float aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
    glm::mat4 viewProjection = frame.camera.Projection(aspect) * frame.camera.View();
    // The camera basis is mirrored against GL's; which winding faces us follows from it.
    bool frontIsCcw = glm::determinant(glm::mat3(viewProjection)) < 0.0f;

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    r.DrawMeshes(frame, viewProjection, size, frontIsCcw);
    r.DrawParticles(frame, viewProjection);
    if (post) r.ApplyPost(frame.post, size, target, true);
    r.DrawUi(size, nullptr);
    r.RememberShown(post);

    glBindVertexArray(0);
    gl::CheckErrors("Render");
    r.stats.drawCalls = gl::DrawCalls();
}

bool Renderer::Impl::ChangedRect(const RenderFrame& frame, glm::ivec2 size, PixelRect& changed) {
    if (!shownValid || frame.ui.size() != shownHashes.size()) return false;
    glm::vec2 lo(1e30f), hi(-1e30f);
    auto add = [&](const glm::vec4& b) {
        if (b.z < b.x || b.w < b.y) return;  // drew nothing
        lo = glm::min(lo, glm::vec2(b.x, b.y));
        hi = glm::max(hi, glm::vec2(b.z, b.w));
    };
    for (size_t i = 0; i < frame.ui.size(); ++i) {
        // A mask shapes what later items draw wherever they are: such a frame is drawn whole.
        if (frame.ui[i].stencil != StencilMode::None) return false;
        if (itemHashes[i] == shownHashes[i]) continue;
        add(shownBounds[i]);  // where it was
        add(uiBounds[i]);     // and where it is now
    }
    changed = PixelRect{};
    if (hi.x < lo.x) return true;  // nothing that shows changed
    // Whole pixels around the items, a pixel wider on every side for the filtered edges.
    const int x0 = std::max(TruncToInt(std::floor(lo.x)) - 1, 0);
    const int y0 = std::max(TruncToInt(std::floor(lo.y)) - 1, 0);
    const int x1 = std::min(TruncToInt(std::ceil(hi.x)) + 1, size.x);
    const int y1 = std::min(TruncToInt(std::ceil(hi.y)) + 1, size.y);
    if (x1 > x0 && y1 > y0) changed = PixelRect{x0, y0, x1 - x0, y1 - y0};
    return true;
}

void Renderer::Impl::RememberShown(bool post) {
    shownValid = partialFrames && post;
    if (!shownValid) return;
    shownHashes.swap(itemHashes);
    shownBounds.swap(uiBounds);
}

}  // namespace hive
