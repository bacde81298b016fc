// The UI: every item's vertices and bounds, then batches in painter's order that break
// only where the texture or the stencil use changes.
#include <cmath>

#include "platform/render/frame_hash.h"
#include "platform/render/renderer_impl.h"

namespace hive {

using namespace render_detail;

namespace {

bool Finite(const ScreenRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

void Renderer::Impl::BuildUi(const RenderFrame& frame) {
    uiVertices.clear();
    uiPieces.clear();
    uiBounds.clear();
    itemHashes.clear();
    if (partialFrames) {
        for (const UiItem& item : frame.ui) {
            detail::FrameHasher f;
            detail::HashUiItem(item, f);
            itemHashes.push_back(f.h);
        }
    }
    const LoadedFont& defaultFont = *fonts[0];
    glm::vec2 white = defaultFont.font.loaded() ? defaultFont.font.WhiteUv() : glm::vec2(0.5f);

    auto addQuad = [&](glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB, glm::vec4 c) {
        UiVertex v[6] = {{a, uvA, c}, {{b.x, a.y}, {uvB.x, uvA.y}, c}, {b, uvB, c}, {a, uvA, c},
                         {b, uvB, c}, {{a.x, b.y}, {uvA.x, uvB.y}, c}};
        uiVertices.insert(uiVertices.end(), v, v + 6);
    };
    for (const UiItem& item : frame.ui) {
        UiBatch& state = uiPieces.emplace_back();
        glm::vec4& bounds = uiBounds.emplace_back(1.0f, 1.0f, 0.0f, 0.0f);
        state.first = static_cast<GLint>(uiVertices.size());
        if (!Finite(item.rect)) continue;
        state.stencil = item.stencil;
        state.ref = item.stencil == StencilMode::None ? 0 : item.stencilRef;
        bool writes = item.stencil == StencilMode::WriteMask || item.stencil == StencilMode::EraseMask;
        if (writes && item.stencilRef == 0) continue;  // depth 0 is "no mask": nothing to raise or lower
        state.colourWrites = item.stencil == StencilMode::WriteMask ? item.maskVisible
                                                                    : item.stencil != StencilMode::EraseMask;
        size_t before = uiVertices.size();
        glm::vec2 a(item.rect.x, item.rect.y),
            b(item.rect.x + item.rect.width, item.rect.y + item.rect.height);
        if (item.kind == UiItemKind::Quad) {
            size_t t = static_cast<size_t>(item.texture);
            if (t != 0 && t <= textures.size() && textures[t - 1].id) {
                state.texture = textures[t - 1].id;
                addQuad(a, b, {item.uv.x, item.uv.y}, {item.uv.x + item.uv.width, item.uv.y + item.uv.height},
                        item.color);
            } else {
                state.texture = defaultFont.texture;
                addQuad(a, b, white, white, item.color);
            }
        } else {
            const LoadedFont& f = FontFor(item.font);
            state.texture = f.texture;
            glyphs.clear();
            f.font.Layout(item.text, item.rect, item.layout, glyphs);
            for (const GlyphQuad& g : glyphs) addQuad(g.min, g.max, g.uvMin, g.uvMax, item.color);
        }
        if (uiVertices.size() == before) continue;
        state.count = static_cast<GLsizei>(uiVertices.size() - before);
        glm::vec2 lo = uiVertices[before].position, hi = lo;
        for (size_t v = before + 1; v < uiVertices.size(); ++v) {
            lo = glm::min(lo, uiVertices[v].position);
            hi = glm::max(hi, uiVertices[v].position);
        }
        bounds = glm::vec4(lo, hi);
    }
}

void Renderer::Impl::DrawUi(glm::ivec2 size, const PixelRect* clip) {
    uiBatches.clear();
    for (size_t i = 0; i < uiPieces.size(); ++i) {
        const UiBatch& piece = uiPieces[i];
        if (piece.count == 0) continue;
        if (clip) {
            const glm::vec4& b = uiBounds[i];
            if (b.z <= static_cast<float>(clip->x) || b.x >= static_cast<float>(clip->x + clip->width) ||
                b.w <= static_cast<float>(clip->y) || b.y >= static_cast<float>(clip->y + clip->height))
                continue;  // none of its pixels is drawn again
        }
        UiBatch* last = uiBatches.empty() ? nullptr : &uiBatches.back();
        if (last && last->SameState(piece) && last->first + last->count == piece.first)
            last->count += piece.count;
        else
            uiBatches.push_back(piece);
    }
    if (uiBatches.empty()) return;

    Upload(GL_ARRAY_BUFFER, uiVbo, uiCapacity, uiVertices.data(), uiVertices.size() * sizeof(UiVertex));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(uiProgram.id);
    glUniform2f(uiProgram.screenSize, static_cast<float>(size.x), static_cast<float>(size.y));
    glUniform1i(uiProgram.texture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    for (const UiBatch& batch : uiBatches) {
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        switch (batch.stencil) {
            case StencilMode::None:
                glDisable(GL_STENCIL_TEST);
                break;
            case StencilMode::WriteMask:
            case StencilMode::EraseMask: {
                // Raise n - 1 to n inside the enclosing mask, or lower n back to n - 1.
                bool raise = batch.stencil == StencilMode::WriteMask;
                glEnable(GL_STENCIL_TEST);
                glStencilMask(0xFF);
                glStencilFunc(GL_EQUAL, raise ? batch.ref - 1 : batch.ref, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, raise ? GL_INCR : GL_DECR);
                break;
            }
            case StencilMode::InsideMask:
            case StencilMode::OutsideMask:
                glEnable(GL_STENCIL_TEST);
                glStencilMask(0x00);
                glStencilFunc(batch.stencil == StencilMode::InsideMask ? GL_EQUAL : GL_NOTEQUAL, batch.ref,
                              0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
                break;
        }
        // A mask takes the shape of its sprite's opaque part.
        bool shape = batch.stencil == StencilMode::WriteMask || batch.stencil == StencilMode::EraseMask;
        glUniform1f(uiProgram.alphaCutoff, shape ? 0.5f : 0.0f);
        GLboolean c = batch.colourWrites ? GL_TRUE : GL_FALSE;
        glColorMask(c, c, c, c);
        gl::DrawArrays(GL_TRIANGLES, batch.first, batch.count);
        ++stats.uiBatches;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
    glDepthMask(GL_TRUE);
}

}  // namespace hive
