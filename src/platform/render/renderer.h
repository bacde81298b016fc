#pragma once
// Draws a RenderFrame with OpenGL ES 3. It owns the GPU side of meshes, textures and
// fonts and hands out ids for them; the frame refers to those ids. Each frame it sorts
// the mesh instances by mesh and draws every group with one instanced call, builds all
// ribbons into one buffer, all particles into another, and batches the UI in painter's
// order, breaking a batch only when the texture or the stencil use changes. So the draw
// count follows the number of distinct meshes, not the number of bees.
//
// Built with a null context (no GL in a headless run) it draws nothing but still hands
// out ids and measures text, so the scene above it behaves exactly the same.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/font.h"
#include "platform/render/gl_context.h"
#include "platform/render/image.h"
#include "platform/render/mesh_data.h"
#include "platform/render/render_frame.h"

namespace hive {

struct RenderStats {
    int drawCalls = 0;
    int meshInstances = 0;
    int meshBatches = 0;
    int meshCopyDraws = 0;     // draws of crowds as copies (RendererOptions::crowdCopies)
    int tracedInstances = 0;   // mesh instances drawn traced (RendererOptions::tracedPixels)
    int64_t meshVertices = 0;  // indices the mesh draws read, three a triangle, again for each instance
    int ribbonSegments = 0;
    int particles = 0;
    int uiBatches = 0;
};

struct RendererOptions {
    std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // How far, in pixels, a simpler mesh drawn in place of its full one may lie inside the
    // true outline: within half a pixel a player sees the same picture.
    float outlinePixels = 0.5f;
    // Crowds of a small mesh (a far bee, a petal, a tuft of grass) drawn as copies laid out in
    // one buffer, a few hundred a draw, instead of one instanced draw: for a GL where each
    // instance costs about a draw (GlContext::InstancesCostDraws). The picture is the same.
    bool crowdCopies = false;
    // With crowdCopies, a model that knows its true shapes (Renderer::SetTracedShape) is drawn
    // traced where its bounds are at most this many pixels in radius on screen: one square a
    // copy, whose pixels find the spheres and boxes themselves. Two triangles a bee instead of
    // hundreds, its outline true to the pixel. 0: never.
    float tracedPixels = 0.0f;
};

// One part of a model in its true shape, for tracing: a sphere or a box one unit across,
// placed in the model by `transform`, tinted by `color` (as a MeshAsset part).
struct TracedPart {
    enum class Shape { Sphere, Box } shape = Shape::Sphere;
    glm::mat4 transform{1.0f};
    glm::vec4 color{1.0f};
};

class Renderer {
  public:
    explicit Renderer(GlContext* context, const RendererOptions& options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // True when frames really reach a framebuffer.
    bool drawing() const;

    // Ids are never reused: a stale id draws nothing.
    MeshId CreateMesh(const MeshData& mesh);
    void DestroyMesh(MeshId mesh);
    // A simpler version of `mesh` (fewer facets round its round parts) for where it is small on
    // screen: an instance is drawn with it while `outlineError` (model units: how far the
    // simpler one lies inside the true outline) covers at most the options' outlinePixels. The
    // simpler one may have a simpler one of its own, with a larger error; None, or an unknown
    // id, takes the simpler version away.
    void SetSimplerMesh(MeshId mesh, MeshId simpler, float outlineError);
    // The true shapes `mesh` approximates, for drawing it traced where it is small on screen
    // (RendererOptions::tracedPixels). More than kMaxTracedParts parts, none, or a transform
    // that cannot be undone leave the mesh drawn as triangles everywhere.
    static constexpr size_t kMaxTracedParts = 8;
    void SetTracedShape(MeshId mesh, const std::vector<TracedPart>& parts);
    TextureId CreateTexture(const Image& image);
    void DestroyTexture(TextureId texture);
    // The default font is loaded from the options; a font that fails to load logs an
    // error and text set in it falls back to the default.
    FontId LoadFont(const std::string& ttfPath);
    const Font& GetFont(FontId font) const;

    void Render(const RenderFrame& frame);
    const RenderStats& stats() const;

    // Frames drawn in part. Over a map that stands still under the post-process (a hint screen,
    // a popup over a still island) usually a few UI items change from one frame to the next:
    // with this on, such a frame draws only the rectangle around what changed (where those
    // items were and where they are now) and leaves the rest of the framebuffer as it was.
    // Only for a caller that shows just that rectangle (SdlWindow::PresentRect): the rest of
    // the framebuffer may hold an older picture than the screen. Off by default.
    void SetPartialFrames(bool on);
    // What the last Render drew: the whole frame, or only lastFrameRect() of it.
    bool lastFramePartial() const;
    PixelRect lastFrameRect() const;
    // The next frame is drawn whole (the window was uncovered or resized, a picture is due).
    void DrawWholeNextFrame();

    // The frame just rendered, top row first. Call it before the context's Present().
    bool ReadPixels(Image& out) const;
    bool SaveScreenshot(const std::string& pngPath) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace hive
