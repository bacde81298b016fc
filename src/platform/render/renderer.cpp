// The renderer's lifetime and resources: its programs and streams, the ids of meshes,
// textures and fonts, and the frame read back.
#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/log.h"
#include "platform/render/renderer_impl.h"
#include "platform/render/shaders.h"

namespace hive {

using namespace render_detail;

namespace render_detail {

// Grows a buffer to fit `bytes` (doubling, so steady frames do not reallocate) and uploads.
void Upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    // The buffer stays bound to the target afterwards.
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        // With a capacity of 1000 bytes, a request for 1200 allocates 2000, while one for 3000
        // allocates exactly 3000.
        capacity = std::max(bytes, capacity * 2);
        // New storage drops the old contents, which is fine because the upload below starts at
        // offset 0. The buffer name stays the same, so vertex arrays that refer to it remain
        // valid.
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

// A null rgba only allocates storage, which is how the render targets are made. The new texture
// stays bound to the active unit.
GLuint MakeTexture(int width, int height, const void* rgba, bool linear) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    // GL's default minifying filter expects mipmaps. None are uploaded, so without this the
    // texture would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

}  // namespace render_detail

Renderer::Renderer(GlContext* context, const RendererOptions& options) : _impl(std::make_unique<Impl>()) {
    Impl& r = *_impl;
    r.context = context;
    r.outlinePixels = std::isfinite(options.outlinePixels) ? std::max(options.outlinePixels, 0.0f) : 0.0f;
    r.crowdCopies = options.crowdCopies;
    r.tracedPixels = std::isfinite(options.tracedPixels) ? std::max(options.tracedPixels, 0.0f) : 0.0f;
    r.fonts.push_back(std::make_unique<LoadedFont>());
    r.fonts[0]->font.Load(options.fontPath);
    if (context && context->MakeCurrent()) {
        r.gl = r.BuildPrograms();
        if (r.gl) {
            r.SetupStreams();
            const Font& f = r.fonts[0]->font;
            if (f.loaded()) {
                std::vector<uint8_t> rgba(f.Atlas().size() * 4, 255);
                for (size_t i = 0; i < f.Atlas().size(); ++i) rgba[i * 4 + 3] = f.Atlas()[i];
                r.fonts[0]->texture = MakeTexture(f.atlasWidth(), f.atlasHeight(), rgba.data(), true);
            } else {
                // Without the font, plain quads still need their white texel.
                const uint8_t white[4] = {255, 255, 255, 255};
                r.fonts[0]->texture = MakeTexture(1, 1, white, false);
            }
            gl::CheckErrors("renderer setup");
        } else {
            Log::Error("render: the renderer's shaders do not build; running without drawing");
        }
    }
}

Renderer::~Renderer() {
    Impl& r = *_impl;
    if (!r.gl || !r.context || !r.context->MakeCurrent()) return;
    for (GpuMesh& m : r.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        r.ReleaseCopies(m);
    }
    if (r.meshCopiesProgram.id) glDeleteProgram(r.meshCopiesProgram.id);
    if (r.tracedProgram.id) glDeleteProgram(r.tracedProgram.id);
    if (r.copiesUbo) glDeleteBuffers(1, &r.copiesUbo);
    for (GpuTexture& t : r.textures) glDeleteTextures(1, &t.id);
    for (auto& f : r.fonts) glDeleteTextures(1, &f->texture);
    for (Program* p : {&r.meshProgram, &r.ribbonProgram, &r.particleProgram, &r.uiProgram, &r.blurProgram,
                       &r.compositeProgram})
        glDeleteProgram(p->id);
    GLuint buffers[] = {r.instanceVbo, r.ribbonVbo, r.particleVbo, r.uiVbo};
    glDeleteBuffers(4, buffers);
    GLuint vaos[] = {r.ribbonVao, r.particleVao, r.uiVao, r.emptyVao};
    glDeleteVertexArrays(4, vaos);
    r.ReleasePostTargets();
}

bool Renderer::drawing() const {
    return _impl->gl;
}

const RenderStats& Renderer::stats() const {
    return _impl->stats;
}

bool Renderer::Impl::BuildPrograms() {
    struct Source {
        Program* program;
        const char* name;
        const char* vertex;
        const char* fragment;
    } sources[] = {
        {&meshProgram, "mesh", shaders::kMeshVertex, shaders::kColorFragment},
        {&ribbonProgram, "ribbon", shaders::kRibbonVertex, shaders::kColorFragment},
        {&particleProgram, "particle", shaders::kParticleVertex, shaders::kParticleFragment},
        {&uiProgram, "ui", shaders::kUiVertex, shaders::kUiFragment},
        {&blurProgram, "blur", shaders::kFullscreenVertex, shaders::kBlurFragment},
        {&compositeProgram, "composite", shaders::kFullscreenVertex, shaders::kCompositeFragment},
    };
    bool ok = true;
    for (const Source& s : sources) {
        s.program->id = gl::BuildProgram(s.name, s.vertex, s.fragment);
        if (!s.program->id)
            ok = false;
        else
            s.program->Lookup();
    }
    if (ok && crowdCopies) {
        // Without it crowds are drawn instanced, as everywhere else.
        meshCopiesProgram.id =
            gl::BuildProgram("mesh copies", shaders::kMeshCopiesVertex, shaders::kColorFragment);
        GLint align = 0, blockBytes = 0;
        glGetIntegerv(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, &align);
        glGetIntegerv(GL_MAX_UNIFORM_BLOCK_SIZE, &blockBytes);
        const size_t chunkBytes = shaders::kCopiesPerDraw * kInstanceStride;
        const GLuint block = meshCopiesProgram.id ? glGetUniformBlockIndex(meshCopiesProgram.id, "Instances")
                                                  : GL_INVALID_INDEX;
        if (block == GL_INVALID_INDEX || static_cast<size_t>(blockBytes) < chunkBytes) {
            if (meshCopiesProgram.id) glDeleteProgram(meshCopiesProgram.id);
            meshCopiesProgram.id = 0;
            crowdCopies = false;
        } else {
            meshCopiesProgram.Lookup();
            glUniformBlockBinding(meshCopiesProgram.id, block, 0);
            const size_t a = static_cast<size_t>(std::max(align, 1));
            chunkFloats = (chunkBytes + a - 1) / a * a / sizeof(float);
            glGenBuffers(1, &copiesUbo);
        }
    }
    if (ok && crowdCopies && tracedPixels > 0.0f) {
        // Without it every model is drawn as triangles.
        tracedProgram.id = gl::BuildProgram("traced", shaders::kTracedVertex, shaders::kTracedFragment);
        const GLuint block =
            tracedProgram.id ? glGetUniformBlockIndex(tracedProgram.id, "Instances") : GL_INVALID_INDEX;
        if (block == GL_INVALID_INDEX) {
            if (tracedProgram.id) glDeleteProgram(tracedProgram.id);
            tracedProgram.id = 0;
        } else {
            tracedProgram.Lookup();
            glUniformBlockBinding(tracedProgram.id, block, 0);
        }
    }
    if (!tracedProgram.id) tracedPixels = 0.0f;
    return ok;
}

// Each vertex array records its layout and the buffer bound at that moment, so later frames only
// upload and bind the array. The attribute numbers must match those in the shaders. Must run
// before CreateMesh, which ties instanceVbo into each mesh.
void Renderer::Impl::SetupStreams() {
    // No vertex array here: the instance attributes belong to each mesh's own.
    glGenBuffers(1, &instanceVbo);

    glGenVertexArrays(1, &ribbonVao);
    glGenBuffers(1, &ribbonVbo);
    glBindVertexArray(ribbonVao);
    glBindBuffer(GL_ARRAY_BUFFER, ribbonVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<const void*>(offsetof(ColorVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColorVertex),
                          reinterpret_cast<const void*>(offsetof(ColorVertex, color)));

    glGenVertexArrays(1, &particleVao);
    glGenBuffers(1, &particleVbo);
    glBindVertexArray(particleVao);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, corner)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleVertex),
                          reinterpret_cast<const void*>(offsetof(ParticleVertex, color)));

    glGenVertexArrays(1, &uiVao);
    glGenBuffers(1, &uiVbo);
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offsetof(UiVertex, color)));

    // For the full-screen passes, which read no attributes. Core profiles still refuse to draw
    // with no vertex array bound.
    glGenVertexArrays(1, &emptyVao);
    glBindVertexArray(0);
}

MeshId Renderer::CreateMesh(const MeshData& mesh) {
    Impl& r = *_impl;
    GpuMesh m;
    if (r.gl && r.context->MakeCurrent() && !mesh.vertices.empty() && !mesh.indices.empty()) {
        // Indices past the vertices would read outside the buffer: such a mesh draws nothing.
        uint32_t top = *std::max_element(mesh.indices.begin(), mesh.indices.end());
        if (top < mesh.vertices.size()) {
            glGenVertexArrays(1, &m.vao);
            glGenBuffers(1, &m.vbo);
            glGenBuffers(1, &m.ibo);
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                         mesh.vertices.data(), GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                         GL_STATIC_DRAW);
            // The instance stream: its offset is set per batch, so only the layout lives here.
            glBindBuffer(GL_ARRAY_BUFFER, r.instanceVbo);
            for (GLuint a = 3; a <= 7; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
            glBindVertexArray(0);
            m.indexCount = static_cast<GLsizei>(mesh.indices.size() - mesh.indices.size() % 3);
            // Small enough to be laid out a few hundred times for crowds.
            if (r.crowdCopies && mesh.vertices.size() <= kCopiesMaxVertices) {
                m.vertices = mesh.vertices;
                m.indices.assign(mesh.indices.begin(), mesh.indices.begin() + m.indexCount);
            }
            gl::CheckErrors("CreateMesh");
        } else {
            Log::Error(Str("render: a mesh indexes vertex ", top, " of ", mesh.vertices.size(),
                           "; it is not drawn"));
        }
    }
    r.meshes.push_back(m);
    return static_cast<MeshId>(r.meshes.size());
}

void Renderer::DestroyMesh(MeshId id) {
    Impl& r = *_impl;
    size_t index = static_cast<size_t>(id);
    if (index == 0 || index > r.meshes.size()) return;
    GpuMesh& m = r.meshes[index - 1];
    if (m.vao && r.context->MakeCurrent()) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
        r.ReleaseCopies(m);
    }
    m = GpuMesh{};
}

void Renderer::SetSimplerMesh(MeshId mesh, MeshId simpler, float outlineError) {
    Impl& r = *_impl;
    const size_t index = static_cast<size_t>(mesh), other = static_cast<size_t>(simpler);
    if (index == 0 || index > r.meshes.size()) return;
    GpuMesh& m = r.meshes[index - 1];
    // An error that is no number says nothing of how the simpler one looks: it is not used.
    const bool known =
        other != 0 && other <= r.meshes.size() && other != index && std::isfinite(outlineError);
    m.simpler = known ? other : 0;
    m.simplerError = known ? std::max(outlineError, 0.0f) : 0.0f;
}

void Renderer::SetTracedShape(MeshId mesh, const std::vector<TracedPart>& parts) {
    Impl& r = *_impl;
    const size_t index = static_cast<size_t>(mesh);
    if (index == 0 || index > r.meshes.size() || !r.meshes[index - 1].vao) return;
    r.meshes[index - 1].traced = 0;
    // Each part is a draw of its own for every chunk of a crowd: a model of a few parts only.
    if (!r.tracedPixels || parts.empty() || parts.size() > kMaxTracedParts) return;
    // Per part the rows placing it, its tint and kind; and how far the model reaches from its
    // origin, which decides where it is small enough on screen.
    std::vector<glm::vec4> rows;
    float radius = 0.0f;
    for (const TracedPart& part : parts) {
        const glm::mat4& m = part.transform;
        const float det = glm::determinant(glm::mat3(m));
        if (!std::isfinite(det) || std::abs(det) < 1e-12f) return;
        for (int row = 0; row < 3; ++row) rows.emplace_back(m[0][row], m[1][row], m[2][row], m[3][row]);
        rows.push_back(part.color);
        const bool box = part.shape == TracedPart::Shape::Box;
        rows.emplace_back(box ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
        const float x = glm::length(glm::vec3(m[0])), y = glm::length(glm::vec3(m[1])),
                    z = glm::length(glm::vec3(m[2]));
        const float reach = box ? 0.5f * std::sqrt(x * x + y * y + z * z) : 0.5f * std::max({x, y, z});
        radius = std::max(radius, glm::length(glm::vec3(m[3])) + reach);
    }
    for (const glm::vec4& v : rows)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w)) return;
    if (!std::isfinite(radius) || !(radius > 0.0f)) return;
    // The traced version: a square, laid out as copies like any crowd's mesh.
    MeshData square;
    for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
        square.vertices.push_back(
            MeshVertex{glm::vec3(c, 0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec4(1.0f)});
    square.indices = {0, 1, 2, 0, 2, 3};
    const MeshId tracedId = CreateMesh(square);
    GpuMesh& t = r.meshes[static_cast<size_t>(tracedId) - 1];
    if (!t.vao || t.vertices.empty()) return;
    t.isTraced = true;
    t.tracedRadius = radius;
    t.tracedParts = std::move(rows);
    r.meshes[index - 1].traced = static_cast<size_t>(tracedId);
}

// Needs at least width * height * 4 bytes of pixels. A smaller or empty image still gets an id,
// with an empty slot behind it.
TextureId Renderer::CreateTexture(const Image& image) {
    Impl& r = *_impl;
    GpuTexture t;
    if (r.gl && r.context->MakeCurrent() && !image.empty() &&
        image.pixels.size() >= static_cast<size_t>(image.width) * image.height * 4) {
        // Uploaded bottom row first, so v = 0 is the picture's bottom like the screen's y.
        std::vector<uint8_t> flipped(image.pixels.size());
        size_t row = static_cast<size_t>(image.width) * 4;
        // With a height of 3, source rows 0, 1 and 2 land in rows 2, 1 and 0.
        for (int y = 0; y < image.height; ++y)
            std::copy_n(&image.pixels[static_cast<size_t>(y) * row], row,
                        &flipped[static_cast<size_t>(image.height - 1 - y) * row]);
        t.id = MakeTexture(image.width, image.height, flipped.data(), true);
        gl::CheckErrors("CreateTexture");
    }
    r.textures.push_back(t);
    return static_cast<TextureId>(r.textures.size());
}

// Items that still name the id afterwards are drawn as plain quads in their own colour.
void Renderer::DestroyTexture(TextureId id) {
    Impl& r = *_impl;
    size_t index = static_cast<size_t>(id);
    if (index == 0 || index > r.textures.size()) return;
    GpuTexture& t = r.textures[index - 1];
    if (t.id && r.context->MakeCurrent()) glDeleteTextures(1, &t.id);
    t = GpuTexture{};
}

// A file that does not load uses up no slot and yields the default font's id. Without a context
// the font is still kept, for layout only.
FontId Renderer::LoadFont(const std::string& ttfPath) {
    Impl& r = *_impl;
    auto loaded = std::make_unique<LoadedFont>();
    if (!loaded->font.Load(ttfPath)) return FontId::Default;
    if (r.gl && r.context->MakeCurrent()) {
        const Font& f = loaded->font;
        std::vector<uint8_t> rgba(f.Atlas().size() * 4, 255);
        for (size_t i = 0; i < f.Atlas().size(); ++i) rgba[i * 4 + 3] = f.Atlas()[i];
        loaded->texture = MakeTexture(f.atlasWidth(), f.atlasHeight(), rgba.data(), true);
    }
    r.fonts.push_back(std::move(loaded));
    // The id is the index itself, unlike mesh and texture ids, because slot 0 is the default font.
    return static_cast<FontId>(r.fonts.size() - 1);
}

// An unknown or unloaded id gives slot 0, which may itself hold a font that did not load.
const LoadedFont& Renderer::Impl::FontFor(FontId id) const {
    size_t index = static_cast<size_t>(id);
    if (index < fonts.size() && fonts[index]->font.loaded()) return *fonts[index];
    return *fonts[0];
}

// The reference stays valid as long as the renderer, since fonts are not removed.
const Font& Renderer::GetFont(FontId font) const {
    return _impl->FontFor(font).font;
}

// Copies what the context's framebuffer holds at the moment, with the top row first. When it
// returns false, out is unchanged.
bool Renderer::ReadPixels(Image& out) const {
    const Impl& r = *_impl;
    if (!r.gl || !r.context->MakeCurrent()) return false;
    glm::ivec2 size = r.context->DrawableSize();
    if (size.x <= 0 || size.y <= 0) return false;
    out.width = size.x;
    out.height = size.y;
    out.pixels.assign(static_cast<size_t>(size.x) * size.y * 4, 0);
    std::vector<uint8_t> bottomUp(out.pixels.size());
    glBindFramebuffer(GL_FRAMEBUFFER, r.context->Framebuffer());
    // Asks for rows without padding, which is what the row arithmetic below expects.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    size_t row = static_cast<size_t>(size.x) * 4;
    // GL returns the bottom row first; with a height of 3, row 0 goes to row 2.
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&bottomUp[static_cast<size_t>(y) * row], row,
                    &out.pixels[static_cast<size_t>(size.y - 1 - y) * row]);
    gl::CheckErrors("ReadPixels");
    return true;
}

// False when there was nothing to read, and otherwise whatever WritePng reports.
bool Renderer::SaveScreenshot(const std::string& pngPath) const {
    Image image;
    if (!ReadPixels(image)) {
        Log::Warn(Str("render: no frame to save to ", pngPath, " (nothing is drawn)"));
        return false;
    }
    return WritePng(pngPath, image);
}

}  // namespace hive
