#pragma once
// RenderService: draws the scene. Each frame, in the engine's render phase, it turns the
// live scene into the renderer's draw list (RenderFrame): the main camera (Camera::main(),
// sized by Screen), the scene's Light or a default one, every live MeshRenderer,
// LineRenderer and particle burst, the post-process while a PostProcess is live, and the
// UI in UiSystem's drawing order (world-space canvases projected through the camera,
// masks through the stencil, buttons that are not interactable tinted). The frame's lists
// are kept from frame to frame, so steady frames allocate nothing.
//
// It draws only once a GL context is attached (SetContext: a window, or an offscreen
// target for screenshots). Without one, which is how tests and plain headless runs go, it
// builds no frame at all and costs nothing per frame beyond the particles; BuildFrame()
// still fills the draw list on request, so the scene side is testable without a GPU.
//
// Meshes: one GPU mesh per primitive, per mesh asset and per distinct combined mesh,
// shared by every renderer that shows it, so ten thousand bees are one instanced draw.
// Renderers hold a handle into this table; the GPU ids behind the handles are remade when
// the context changes.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"
#include "platform/render/mesh_asset.h"
#include "platform/render/particle_system.h"
#include "platform/render/render_frame.h"
#include "platform/render/renderer.h"

namespace hive {

class Graphic;
class Light;
class LineRenderer;
class MeshRenderer;
class ParticleBurst;
class PostProcess;

using MeshHandle = int32_t;
inline constexpr MeshHandle kNoMesh = -1;

class RenderService : public EngineService {
  public:
    explicit RenderService(Engine& engine);
    ~RenderService() override;

    // The target frames are drawn into (not owned; null stops drawing). The renderer is
    // rebuilt for it and every cached mesh and sprite uploaded again.
    void SetContext(GlContext* context);
    GlContext* context() const { return _context; }
    bool drawing() const;
    // The renderer of the attached context; null without one.
    Renderer* renderer() { return _renderer.get(); }

    // Fills frame() from the live scene (also done every frame while drawing).
    void BuildFrame();
    // A window whose picture stands still need not draw it again: with this on, a frame whose
    // draw list is the same as the last one drawn is not drawn (nor should it be presented).
    // Off by default, so every frame is drawn.
    void SetSkipUnchangedFrames(bool skip) { _skipUnchanged = skip; }
    // Draws the next frame whatever it shows (the window was uncovered or resized, a picture is
    // to be taken).
    void RequestRedraw() { _redraw = true; }
    // Whether the last render phase drew a frame.
    bool drewLastFrame() const { return _drewLastFrame; }
    // Frames drawn in part where only some UI items over a still, darkened map change
    // (Renderer::SetPartialFrames), for a window that can show just the rectangle drawn.
    void SetPartialFrames(bool on);
    // Whether the last frame drawn was drawn only in lastFrameRect(), to be shown that way.
    bool drewPartOfLastFrame() const;
    PixelRect lastFrameRect() const;
    // Render phases in a row whose draw list did not change.
    int unchangedFrames() const { return _unchangedFrames; }
    // Builds and draws the scene as it stands, outside the frame loop (a headless run's
    // screenshot after its last frame). False when nothing can be drawn.
    bool RenderNow();
    const RenderFrame& frame() const { return _frame; }
    const RenderStats& stats() const;

    // The last frame drawn, as a picture. Call between Engine::Step and the window's
    // Present(). False (and nothing written) when nothing is drawn.
    bool ReadPixels(Image& out) const;
    bool SaveScreenshot(const std::string& pngPath) const;

    // What the map looks like with no Light in the scene.
    RenderLight defaultLight;
    glm::vec4 defaultBackground{0.36f, 0.62f, 0.85f, 1.0f};
    // Multiplied into the graphic of a button that is not interactable.
    Color disabledTint{0.78f, 0.78f, 0.78f, 0.5f};

    // ---- meshes
    // A version of a mesh with fewer facets round its round parts, for where it is small on
    // screen; `error` is how far it lies inside the true outline, in model units.
    struct SimplerMesh {
        MeshData data;
        float error = 0.0f;
        MeshId id = MeshId::None;
    };
    MeshHandle PrimitiveMesh(MeshPrimitive primitive);
    MeshHandle AssetMesh(const MeshAsset& asset);
    // A mesh made in code; one with the same key as an earlier one reuses it.
    MeshHandle CustomMesh(const std::string& key, MeshData mesh);
    // The mesh made under that key, or kNoMesh.
    MeshHandle FindMesh(const std::string& key) const;
    const MeshData* MeshDataOf(MeshHandle handle) const;
    int meshCount() const { return static_cast<int>(_meshes.size()); }

    // ---- particles (one pool for every burst of the scene)
    ParticleSystem& particles() { return _particles; }

    // ---- registration by the components (while live)
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(LineRenderer* l);
    void Remove(LineRenderer* l);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(PostProcess* p);
    void Remove(PostProcess* p);
    // A burst goes off at the next render phase, where its object is by then (a pooled
    // effect is placed after it is activated); one turned off before that never goes off.
    void QueueBurst(ParticleBurst* b);
    void CancelBurst(ParticleBurst* b);

    void OnFrame(FramePhase phase) override;
    void OnSceneUnloaded() override;

  private:
    struct CachedMesh {
        MeshData data;
        MeshId id = MeshId::None;
        std::vector<SimplerMesh> simpler;  // ever simpler
        std::vector<TracedPart> traced;    // its true shapes, when it is made of spheres and boxes
    };
    MeshHandle AddMesh(const std::string& key, MeshData mesh, std::vector<SimplerMesh> simpler = {},
                       std::vector<TracedPart> traced = {});
    void Upload(CachedMesh& mesh);
    void UploadAll();
    TextureId SpriteTexture(const std::string& name);
    void FireBursts();
    void BuildWorld();
    void BuildUi();

    Engine& _engine;
    GlContext* _context = nullptr;
    std::unique_ptr<Renderer> _renderer;
    RenderFrame _frame;
    bool _skipUnchanged = false;
    bool _partialFrames = false;
    bool _redraw = true;
    bool _drewLastFrame = false;
    int _unchangedFrames = 0;
    uint64_t _lastFingerprint = 0;

    std::vector<CachedMesh> _meshes;
    std::unordered_map<std::string, MeshHandle> _meshKeys;
    std::unordered_map<std::string, TextureId> _sprites;  // None: not loadable

    std::vector<MeshRenderer*> _meshRenderers;  // each knows its index, for a quick removal
    std::vector<LineRenderer*> _lines;
    std::vector<Light*> _lights;
    std::vector<PostProcess*> _postProcesses;
    std::vector<ParticleBurst*> _pendingBursts;
    ParticleSystem _particles;

    // Scratch kept between frames.
    std::vector<Graphic*> _graphics;
    struct OpenMask {
        const GameObject* owner;
        ScreenRect rect;
        uint8_t ref;
        TextureId texture;
    };
    std::vector<OpenMask> _masks;
};

}  // namespace hive
