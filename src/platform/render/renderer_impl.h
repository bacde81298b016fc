#pragma once
// The renderer's state, shared by the files that draw its parts: the frame's order of passes
// (renderer_frame.cpp), the world's meshes, ribbons and particles (renderer_world.cpp), the
// post-process (renderer_post.cpp), the UI (renderer_ui.cpp) and crowds drawn as copies
// (renderer_crowds.cpp). Only the renderer includes it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/gl.h"
#include "platform/render/renderer.h"
#include "platform/render/ribbon_geometry.h"

namespace hive::render_detail {

constexpr int kInstanceFloats = 20;  // three matrix rows, colour, 1 / scale^2 and emission
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);
// A mesh with more vertices is never drawn as copies: a far bee or a tuft has a few dozen.
constexpr size_t kCopiesMaxVertices = 256;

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
    // The version drawn where this one would lie within the outline tolerance (0: none).
    size_t simpler = 0;  // id
    float simplerError = 0.0f;
    // A small mesh keeps its triangles for crowds drawn as copies (RendererOptions::crowdCopies);
    // the copies' buffers are made the first time a crowd of it is drawn.
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    GLuint copiesVao = 0, copiesVbo = 0, copiesIbo = 0;
    // Drawn traced where small on screen: the id of its traced version (0: never). A traced
    // version's own triangles are one square, drawn once for each part; it keeps how far its
    // model reaches from its origin and, per part, five rows: three placing the unit shape in
    // the model, its tint, its kind (x: 0 a sphere, 1 a box).
    size_t traced = 0;  // id
    bool isTraced = false;
    float tracedRadius = 0.0f;
    std::vector<glm::vec4> tracedParts;
};

// A run of the frame's sorted instances drawn with one mesh: instanced, or as copies in
// chunks of up to shaders::kCopiesPerDraw from `firstChunk` of the copies' uniform buffer.
struct MeshGroup {
    size_t first = 0, count = 0;
    MeshId mesh = MeshId::None;
    int firstChunk = -1;  // -1: one instanced draw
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
    GLint inverseViewProjection = -1, part = -1, kind = -1, tint = -1;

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
        inverseViewProjection = glGetUniformLocation(id, "uInverseViewProjection");
        part = glGetUniformLocation(id, "uPart");
        kind = glGetUniformLocation(id, "uKind");
        tint = glGetUniformLocation(id, "uTint");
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
void Upload(GLenum target, GLuint buffer, size_t& capacity, const void* data, size_t bytes);
GLuint MakeTexture(int width, int height, const void* rgba, bool linear);

}  // namespace hive::render_detail

namespace hive {

struct Renderer::Impl {
    GlContext* context = nullptr;
    bool gl = false;  // programs built and the context usable
    float outlinePixels = 0.5f;
    bool crowdCopies = false;
    float tracedPixels = 0.0f;
    RenderStats stats;

    std::vector<render_detail::GpuMesh> meshes;                     // index = id - 1
    std::vector<render_detail::GpuTexture> textures;                // index = id - 1
    std::vector<std::unique_ptr<render_detail::LoadedFont>> fonts;  // index = FontId; 0 is the default

    render_detail::Program meshCopiesProgram;  // built only with crowdCopies
    render_detail::Program tracedProgram;      // built only with crowdCopies and tracedPixels
    GLuint copiesUbo = 0;
    size_t copiesCapacity = 0, chunkFloats = 0;  // a chunk's floats, its start aligned for a uniform block
    render_detail::Program meshProgram, ribbonProgram, particleProgram, uiProgram, blurProgram,
        compositeProgram;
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
    std::vector<MeshId> drawn;  // per mesh instance of the frame: the version of its mesh drawn
    std::vector<render_detail::MeshGroup> groups;
    std::vector<float> copyData;
    std::vector<float> instanceData;
    std::vector<ColorVertex> ribbonVertices;
    std::vector<render_detail::ParticleVertex> particleVertices;
    std::vector<render_detail::UiVertex> uiVertices;
    std::vector<render_detail::UiBatch> uiPieces;  // per UI item: its state and its run of uiVertices
    std::vector<glm::vec4> uiBounds;               // per UI item, as shownBounds
    std::vector<render_detail::UiBatch> uiBatches;
    std::vector<GlyphQuad> glyphs;

    bool BuildPrograms();
    void SetupStreams();
    void EnsurePostTargets(glm::ivec2 size);
    void ReleasePostTargets();
    void DrawMeshes(const RenderFrame& frame, const glm::mat4& viewProjection, glm::ivec2 size,
                    bool frontIsCcw);
    // The simplest version of `mesh` that stays within the outline tolerance at `pixelsPerUnit`
    // on screen for a unit of the model.
    MeshId Simplest(MeshId mesh, float pixelsPerUnit) const;
    // Crowds as copies (renderer_crowds.cpp): the sorted instances split into groups, a crowd's
    // fields packed into chunks of copyData; then each group drawn, instanced or as copies.
    void GroupInstances(size_t from, size_t to);
    void BuildCopies(render_detail::GpuMesh& mesh);
    void DrawCopies(const render_detail::MeshGroup& group);
    void ReleaseCopies(render_detail::GpuMesh& mesh);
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
    const render_detail::LoadedFont& FontFor(FontId id) const;
};

}  // namespace hive
