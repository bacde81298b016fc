#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/log.h"
#include "platform/math.h"
#include "platform/render/frame_hash.h"
#include "platform/render/ribbon_geometry.h"
#include "platform/render/shaders.h"

namespace hive {

namespace {

constexpr int kInstanceFloats = 20;  // three matrix rows, colour, 1 / scale^2 and emission
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
};

struct ParticleVertex {
    glm::vec3 position;
    glm::vec2 corner;
    glm::vec4 color;
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

struct GpuTexture {
    GLuint id = 0;
};

struct LoadedFont {
    Font font;
    GLuint texture = 0;
};

struct Program {
    GLuint id = 0;
    GLint viewProjection = -1, lightDirection = -1, lightColor = -1, ambient = -1;
    GLint screenSize = -1, texture = -1, alphaCutoff = -1;
    GLint source = -1, step = -1, brightness = -1, lift = -1;

    void Lookup() {
        viewProjection = glGetUniformLocation(id, "uViewProjection");
        lightDirection = glGetUniformLocation(id, "uLightDirection");
        lightColor = glGetUniformLocation(id, "uLightColor");
        ambient = glGetUniformLocation(id, "uAmbient");
        screenSize = glGetUniformLocation(id, "uScreenSize");
        texture = glGetUniformLocation(id, "uTexture");
        alphaCutoff = glGetUniformLocation(id, "uAlphaCutoff");
        source = glGetUniformLocation(id, "uSource");
        step = glGetUniformLocation(id, "uStep");
        brightness = glGetUniformLocation(id, "uBrightness");
        lift = glGetUniformLocation(id, "uLift");
    }
};

// A run of UI vertices drawn with one texture and one stencil state.
struct UiBatch {
    GLuint texture = 0;
    StencilMode stencil = StencilMode::None;
    uint8_t ref = 0;
    bool colourWrites = true;
    GLint first = 0;
    GLsizei count = 0;

    bool SameState(const UiBatch& o) const {
        return texture == o.texture && stencil == o.stencil && ref == o.ref && colourWrites == o.colourWrites;
    }
};

// Grows a buffer to fit `bytes` (doubling, so steady frames do not reallocate) and uploads.
void Upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
        glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
}

GLuint MakeTexture(int width, int height, const void* rgba, bool linear) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

bool Finite(const ScreenRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace

struct Renderer::Impl {
    GlContext* context = nullptr;
    bool gl = false;  // programs built and the context usable
    RenderStats stats;

    std::vector<GpuMesh> meshes;                     // index = id - 1
    std::vector<GpuTexture> textures;                // index = id - 1
    std::vector<std::unique_ptr<LoadedFont>> fonts;  // index = FontId; 0 is the default

    Program meshProgram, ribbonProgram, particleProgram, uiProgram, blurProgram, compositeProgram;
    GLuint instanceVbo = 0, ribbonVao = 0, ribbonVbo = 0, particleVao = 0, particleVbo = 0;
    GLuint uiVao = 0, uiVbo = 0, emptyVao = 0;
    size_t instanceCapacity = 0, ribbonCapacity = 0, particleCapacity = 0, uiCapacity = 0;

    // Post-processing targets, sized with the frame.
    glm::ivec2 postSize{0, 0};
    uint64_t postMapHash = 0;  // the map last blurred into blurTexture[1]
    bool postMapValid = false;
    GLuint sceneFbo = 0, sceneTexture = 0, sceneDepth = 0;
    GLuint blurFbo[2] = {0, 0}, blurTexture[2] = {0, 0};

    // Frames drawn in part (SetPartialFrames): what the UI of the frame last drawn looked like
    // (a hash per item) and which pixels each item covered, while that frame had the
    // post-process over the map that is still blurred in blurTexture[1].
    bool partialFrames = false;
    bool wholeNext = true;
    bool shownValid = false;
    bool lastPartial = false;
    PixelRect lastRect;
    std::vector<uint64_t> shownHashes, itemHashes;
    std::vector<glm::vec4> shownBounds;  // min x, min y, max x, max y; empty when max < min

    // Scratch kept between frames.
    std::vector<uint32_t> order;
    std::vector<float> instanceData;
    std::vector<ColorVertex> ribbonVertices;
    std::vector<ParticleVertex> particleVertices;
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiPieces;    // per UI item: its state and its run of uiVertices
    std::vector<glm::vec4> uiBounds;  // per UI item, as shownBounds
    std::vector<UiBatch> uiBatches;
    std::vector<GlyphQuad> glyphs;

    bool BuildPrograms();
    void SetupStreams();
    void EnsurePostTargets(glm::ivec2 size);
    void ReleasePostTargets();
    void DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection, bool frontIsCcw);
    void DrawRibbons(const RenderFrame& frame, const glm::mat4& viewProjection);
    void DrawParticles(const RenderFrame& frame, const glm::mat4& viewProjection);
    void ApplyPost(const PostProcessSettings& post, glm::ivec2 size, GLuint target, bool blur);
    // The UI in two steps: every item's vertices and bounds, then the draws of those that
    // reach `clip` (all of them without one).
    void BuildUi(const RenderFrame& frame);
    void DrawUi(glm::ivec2 size, const PixelRect* clip);
    // Where this frame's UI differs from the frame last drawn; false when the frame must be
    // drawn whole (no such frame, another set of items, a mask).
    bool ChangedRect(const RenderFrame& frame, glm::ivec2 size, PixelRect& changed);
    void RememberShown(bool post);
    const LoadedFont& FontFor(FontId id) const;
};

Renderer::Renderer(GlContext* context, const RendererOptions& options) : _impl(std::make_unique<Impl>()) {
    Impl& r = *_impl;
    r.context = context;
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
    }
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
    return ok;
}

void Renderer::Impl::SetupStreams() {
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
    }
    m = GpuMesh{};
}

TextureId Renderer::CreateTexture(const Image& image) {
    Impl& r = *_impl;
    GpuTexture t;
    if (r.gl && r.context->MakeCurrent() && !image.empty() &&
        image.pixels.size() >= static_cast<size_t>(image.width) * image.height * 4) {
        // Uploaded bottom row first, so v = 0 is the picture's bottom like the screen's y.
        std::vector<uint8_t> flipped(image.pixels.size());
        size_t row = static_cast<size_t>(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            std::copy_n(&image.pixels[static_cast<size_t>(y) * row], row,
                        &flipped[static_cast<size_t>(image.height - 1 - y) * row]);
        t.id = MakeTexture(image.width, image.height, flipped.data(), true);
        gl::CheckErrors("CreateTexture");
    }
    r.textures.push_back(t);
    return static_cast<TextureId>(r.textures.size());
}

void Renderer::DestroyTexture(TextureId id) {
    Impl& r = *_impl;
    size_t index = static_cast<size_t>(id);
    if (index == 0 || index > r.textures.size()) return;
    GpuTexture& t = r.textures[index - 1];
    if (t.id && r.context->MakeCurrent()) glDeleteTextures(1, &t.id);
    t = GpuTexture{};
}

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
    return static_cast<FontId>(r.fonts.size() - 1);
}

const LoadedFont& Renderer::Impl::FontFor(FontId id) const {
    size_t index = static_cast<size_t>(id);
    if (index < fonts.size() && fonts[index]->font.loaded()) return *fonts[index];
    return *fonts[0];
}

const Font& Renderer::GetFont(FontId font) const {
    return _impl->FontFor(font).font;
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
    r.DrawMeshes(frame, viewProjection, frontIsCcw);
    r.DrawParticles(frame, viewProjection);
    if (post) r.ApplyPost(frame.post, size, target, true);
    r.DrawUi(size, nullptr);
    r.RememberShown(post);

    glBindVertexArray(0);
    gl::CheckErrors("Render");
    r.stats.drawCalls = gl::DrawCalls();
}

void Renderer::Impl::DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection, bool frontIsCcw) {
    // Opaque first, grouped by mesh, keeping the submission order within a group.
    order.clear();
    for (uint32_t i = 0; i < frame.meshes.size(); ++i) {
        size_t id = static_cast<size_t>(frame.meshes[i].mesh);
        if (id == 0 || id > meshes.size() || !meshes[id - 1].vao) continue;
        order.push_back(i);
    }
    auto transparent = [&](uint32_t i) { return frame.meshes[i].material.color.w < 0.999f; };
    // Ties go by submission index, which keeps the order of a stable sort without its buffer
    // (an allocation every frame).
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        bool ta = transparent(a), tb = transparent(b);
        if (ta != tb) return !ta;
        if (frame.meshes[a].mesh != frame.meshes[b].mesh) return frame.meshes[a].mesh < frame.meshes[b].mesh;
        return a < b;
    });
    instanceData.resize(order.size() * kInstanceFloats);
    float* out = instanceData.data();
    for (uint32_t i : order) {
        const MeshInstance& m = frame.meshes[i];
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) *out++ = m.world[col][row];
        *out++ = m.material.color.x;
        *out++ = m.material.color.y;
        *out++ = m.material.color.z;
        *out++ = m.material.color.w;
        for (int axis = 0; axis < 3; ++axis) {
            float scale = glm::length(glm::vec3(m.world[axis]));
            scale = std::isfinite(scale) ? std::max(scale, 1e-6f) : 1.0f;
            *out++ = 1.0f / (scale * scale);
        }
        *out++ = m.material.emission;
    }

    // Ribbons sit between the opaque and the transparent meshes: on the ground, under water.
    size_t firstTransparent = order.size();
    for (size_t k = 0; k < order.size(); ++k)
        if (transparent(order[k])) {
            firstTransparent = k;
            break;
        }

    if (!order.empty()) {
        Upload(GL_ARRAY_BUFFER, instanceVbo, instanceCapacity, instanceData.data(),
               instanceData.size() * sizeof(float));
    }
    auto drawRange = [&](size_t from, size_t to) {
        if (from >= to) return;
        glUseProgram(meshProgram.id);
        glUniformMatrix4fv(meshProgram.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
        glm::vec3 l = frame.light.direction;
        float len = glm::length(l);
        l = len > 0.0f && std::isfinite(len) ? l / len : glm::vec3(0.0f, -1.0f, 0.0f);
        glUniform3fv(meshProgram.lightDirection, 1, &l[0]);
        glUniform3fv(meshProgram.lightColor, 1, &frame.light.color[0]);
        glUniform3fv(meshProgram.ambient, 1, &frame.light.ambient[0]);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(frontIsCcw ? GL_CCW : GL_CW);
        size_t k = from;
        while (k < to) {
            size_t end = k + 1;
            MeshId mesh = frame.meshes[order[k]].mesh;
            while (end < to && frame.meshes[order[end]].mesh == mesh) ++end;
            const GpuMesh& gm = meshes[static_cast<size_t>(mesh) - 1];
            glBindVertexArray(gm.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
            const char* base = reinterpret_cast<const char*>(k * kInstanceStride);
            for (GLuint a = 0; a < 3; ++a)
                glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, kInstanceStride,
                                      base + a * 4 * sizeof(float));
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, kInstanceStride, base + 12 * sizeof(float));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, kInstanceStride, base + 16 * sizeof(float));
            gl::DrawElementsInstanced(GL_TRIANGLES, gm.indexCount, GL_UNSIGNED_INT, nullptr,
                                      static_cast<GLsizei>(end - k));
            ++stats.meshBatches;
            k = end;
        }
        glDisable(GL_CULL_FACE);
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    drawRange(0, firstTransparent);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawRibbons(frame, viewProjection);
    drawRange(firstTransparent, order.size());
    glDepthMask(GL_TRUE);
    stats.meshInstances = static_cast<int>(order.size());
}

void Renderer::Impl::DrawRibbons(const RenderFrame& frame, const glm::mat4& viewProjection) {
    ribbonVertices.clear();
    glm::vec3 forward = frame.camera.Forward();
    for (const Ribbon& ribbon : frame.ribbons) {
        if (static_cast<size_t>(ribbon.firstPoint) + ribbon.pointCount > frame.ribbonPoints.size()) continue;
        BuildRibbonTriangles(ribbon, frame.ribbonPoints.data() + ribbon.firstPoint, forward, ribbonVertices);
    }
    stats.ribbonSegments = static_cast<int>(ribbonVertices.size() / 6);
    if (ribbonVertices.empty()) return;
    Upload(GL_ARRAY_BUFFER, ribbonVbo, ribbonCapacity, ribbonVertices.data(),
           ribbonVertices.size() * sizeof(ColorVertex));
    glUseProgram(ribbonProgram.id);
    glUniformMatrix4fv(ribbonProgram.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    // A twentieth of a unit: hundreds of depth steps over any clip range a scene sets, and far
    // below anything a player could see stand between a line and the ground.
    const float along = glm::length(forward);
    const glm::vec3 lift = along > 0.0f && std::isfinite(along) ? -0.05f / along * forward : glm::vec3(0.0f);
    glUniform3fv(ribbonProgram.lift, 1, &lift[0]);
    glBindVertexArray(ribbonVao);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ribbonVertices.size()));
}

void Renderer::Impl::DrawParticles(const RenderFrame& frame, const glm::mat4& viewProjection) {
    particleVertices.clear();
    glm::quat q = glm::normalize(frame.camera.rotation);
    glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f), up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    for (const ParticleSprite& p : frame.particles) {
        if (!(p.size > 0.0f) || p.color.w <= 0.0f) continue;
        float h = 0.5f * p.size;
        glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (glm::vec2 c : corners)
            particleVertices.push_back(ParticleVertex{p.position + (right * c.x + up * c.y) * h, c, p.color});
    }
    stats.particles = static_cast<int>(particleVertices.size() / 6);
    if (particleVertices.empty()) return;
    Upload(GL_ARRAY_BUFFER, particleVbo, particleCapacity, particleVertices.data(),
           particleVertices.size() * sizeof(ParticleVertex));
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(particleProgram.id);
    glUniformMatrix4fv(particleProgram.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
    glBindVertexArray(particleVao);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(particleVertices.size()));
    glDepthMask(GL_TRUE);
}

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
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    size_t row = static_cast<size_t>(size.x) * 4;
    for (int y = 0; y < size.y; ++y)
        std::copy_n(&bottomUp[static_cast<size_t>(y) * row], row,
                    &out.pixels[static_cast<size_t>(size.y - 1 - y) * row]);
    gl::CheckErrors("ReadPixels");
    return true;
}

bool Renderer::SaveScreenshot(const std::string& pngPath) const {
    Image image;
    if (!ReadPixels(image)) {
        Log::Warn(Str("render: no frame to save to ", pngPath, " (nothing is drawn)"));
        return false;
    }
    return WritePng(pngPath, image);
}

}  // namespace hive
