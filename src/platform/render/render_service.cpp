#include "platform/render/render_service.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/camera/camera.h"
#include "platform/camera/screen.h"
#include "platform/render/light.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_burst.h"
#include "platform/render/post_process.h"
#include "platform/render/sprite_asset.h"
#include "platform/resources.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace hive {

namespace {
constexpr size_t kParticleCapacity = 4096;
// A model drawn traced is at most this many pixels in radius: a far bee, never one close up.
constexpr float kTracedPixels = 16.0f;

glm::vec4 ToVec4(Color c) {
    return glm::vec4(c.r, c.g, c.b, c.a);
}
glm::vec3 ToVec3(Color c) {
    return glm::vec3(c.r, c.g, c.b);
}

// Keeps the order of the rest, which matters for lights and post-processes because BuildWorld uses
// the front one. A value that is not in the list is ignored.
template <class T>
void EraseValue(std::vector<T*>& v, T* value) {
    v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

bool IsAncestorOrSelf(const GameObject* ancestor, const GameObject& g) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (&t->gameObject() == ancestor) return true;
    return false;
}

// Rejects NaN and infinite coordinates as well as empty rectangles, so they never reach the draw
// list.
bool Drawable(const ScreenRect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0.0f && r.height > 0.0f;
}
}  // namespace

RenderService::RenderService(Engine& engine) : _engine(engine), _particles(0x9A27u, kParticleCapacity) {}

RenderService::~RenderService() = default;

void RenderService::SetContext(GlContext* context) {
    _renderer.reset();
    _context = context;
    _redraw = true;
    for (CachedMesh& m : _meshes) m.id = MeshId::None;
    _sprites.clear();
    if (!_context) return;
    RendererOptions options;
    options.crowdCopies = _context->InstancesCostDraws();
    // Where a thousand far bees cost a thousand draws' set-up, their triangles cost more still.
    if (options.crowdCopies) options.tracedPixels = kTracedPixels;
    _renderer = std::make_unique<Renderer>(_context, options);
    _renderer->SetPartialFrames(_partialFrames);
    UploadAll();
}

void RenderService::SetPartialFrames(bool on) {
    // Remembered here as well, so the setting can be given before a context exists and carries
    // over to the next renderer.
    _partialFrames = on;
    if (_renderer) _renderer->SetPartialFrames(on);
}

bool RenderService::drewPartOfLastFrame() const {
    return _drewLastFrame && _renderer && _renderer->lastFramePartial();
}

PixelRect RenderService::lastFrameRect() const {
    return _renderer ? _renderer->lastFrameRect() : PixelRect{};
}

bool RenderService::drawing() const {
    return _renderer && _renderer->drawing();
}

const RenderStats& RenderService::stats() const {
    // Static because the function returns a reference, which must still be valid when no renderer
    // exists.
    static const RenderStats none;
    return _renderer ? _renderer->stats() : none;
}

bool RenderService::ReadPixels(Image& out) const {
    // drawing() is false without a renderer, so the pointer is not followed when null.
    return drawing() && _renderer->ReadPixels(out);
}

bool RenderService::SaveScreenshot(const std::string& pngPath) const {
    return drawing() && _renderer->SaveScreenshot(pngPath);
}

// ---- meshes

MeshHandle RenderService::AddMesh(const std::string& key, MeshData mesh, std::vector<SimplerMesh> simpler,
                                  std::vector<TracedPart> traced) {
    const MeshHandle handle = static_cast<MeshHandle>(_meshes.size());
    CachedMesh cached;
    cached.data = std::move(mesh);
    cached.simpler = std::move(simpler);
    cached.traced = std::move(traced);
    if (_renderer) Upload(cached);
    _meshes.push_back(std::move(cached));
    _meshKeys.emplace(key, handle);
    return handle;
}

void RenderService::Upload(CachedMesh& mesh) {
    mesh.id = _renderer->CreateMesh(mesh.data);
    MeshId previous = mesh.id;
    for (SimplerMesh& s : mesh.simpler) {
        s.id = _renderer->CreateMesh(s.data);
        _renderer->SetSimplerMesh(previous, s.id, s.error);
        previous = s.id;
    }
    if (!mesh.traced.empty()) _renderer->SetTracedShape(mesh.id, mesh.traced);
}

void RenderService::UploadAll() {
    for (CachedMesh& m : _meshes) Upload(m);
}

MeshHandle RenderService::FindMesh(const std::string& key) const {
    auto it = _meshKeys.find(key);
    return it == _meshKeys.end() ? kNoMesh : it->second;
}

namespace {

// The facets round a round part in its simpler versions, each used where it lies within the
// renderer's outline tolerance: a bee or a tuft of grass a few pixels across needs a handful.
constexpr int kSimplerSegments[] = {12, 10, 8, 6, 5, 4};

// The simpler versions of a model whose facets at `segments` lie `error(segments)` inside
// its outline; none for a model with no round part.
// A model's parts as the renderer traces them; none when a part is neither a sphere nor a box
// (the others keep their triangles everywhere).
template <typename TransformOf, typename ColorOf>
std::vector<TracedPart> TracedShape(const std::vector<MeshPrimitive>& parts, TransformOf transformOf,
                                    ColorOf colorOf) {
    std::vector<TracedPart> out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == MeshPrimitive::None) continue;
        if (parts[i] != MeshPrimitive::Sphere && parts[i] != MeshPrimitive::Box) return {};
        const Color c = colorOf(i);
        out.push_back({parts[i] == MeshPrimitive::Box ? TracedPart::Shape::Box : TracedPart::Shape::Sphere,
                       transformOf(i), glm::vec4(c.r, c.g, c.b, c.a)});
    }
    return out;
}

template <typename Build, typename Error>
std::vector<RenderService::SimplerMesh> SimplerVersions(int segments, Build build, Error error) {
    std::vector<RenderService::SimplerMesh> out;
    float last = error(segments);
    if (!(last > 0.0f)) return out;
    for (int n : kSimplerSegments) {
        if (n >= segments) continue;
        const float e = error(n);
        if (!(e > last)) continue;
        out.push_back({build(n), e, MeshId::None});
        last = e;
    }
    return out;
}

}  // namespace

MeshHandle RenderService::PrimitiveMesh(MeshPrimitive primitive) {
    if (primitive == MeshPrimitive::None) return kNoMesh;
    const std::string key = "primitive:" + std::to_string(static_cast<int>(primitive));
    const MeshHandle found = FindMesh(key);
    if (found != kNoMesh) return found;
    constexpr int kSegments = 16;
    return AddMesh(key, MakePrimitive(primitive, kSegments),
                   SimplerVersions(
                       kSegments, [&](int n) { return MakePrimitive(primitive, n); },
                       [&](int n) { return 0.5f * PrimitiveOutlineError(primitive, n); }),
                   TracedShape(
                       {primitive}, [](size_t) { return Mat4(1.0f); }, [](size_t) { return Color{}; }));
}

MeshHandle RenderService::AssetMesh(const MeshAsset& asset) {
    // Assets live as long as the engine, so the address names the model for good.
    const std::string key = "asset:" + std::to_string(reinterpret_cast<uintptr_t>(&asset));
    const MeshHandle found = FindMesh(key);
    if (found != kNoMesh) return found;
    return AddMesh(key, asset.Build(),
                   SimplerVersions(
                       std::clamp(asset._segments, 3, 64), [&](int n) { return asset.BuildWithin(n); },
                       [&](int n) { return asset.OutlineError(n); }),
                   TracedShape(
                       asset._parts, [&](size_t i) { return asset.PartTransform(i); },
                       [&](size_t i) { return i < asset._colors.size() ? asset._colors[i] : Color{}; }));
}

// When the key is already known the passed mesh is dropped, even if its contents differ, so
// changed geometry needs a new key.
MeshHandle RenderService::CustomMesh(const std::string& key, MeshData mesh) {
    const MeshHandle found = FindMesh("custom:" + key);
    return found != kNoMesh ? found : AddMesh("custom:" + key, std::move(mesh));
}

// The pointer goes into _meshes, so adding another mesh may invalidate it.
const MeshData* RenderService::MeshDataOf(MeshHandle handle) const {
    if (handle < 0 || handle >= static_cast<MeshHandle>(_meshes.size())) return nullptr;
    return &_meshes[static_cast<size_t>(handle)].data;
}

TextureId RenderService::SpriteTexture(const std::string& name) {
    // Returns before touching the cache, so a name asked for without a renderer is still loaded
    // once there is one.
    if (name.empty() || !_renderer) return TextureId::None;
    auto it = _sprites.find(name);
    if (it != _sprites.end()) return it->second;
    // A missing sprite is reported once by Resources and then drawn as a plain quad.
    TextureId id = TextureId::None;
    if (auto* sprite = _engine.resources().Load<SpriteAsset>(name))
        id = _renderer->CreateTexture(sprite->image());
    // A failed load is stored as None too, so it is not tried again every frame; SetContext clears
    // that along with the rest.
    _sprites.emplace(name, id);
    return id;
}

// ---- registration

void RenderService::Add(MeshRenderer* r) {
    // An index of 0 or more means already registered, so a second Add does nothing.
    if (r->serviceIndex >= 0) return;
    r->serviceIndex = static_cast<int32_t>(_meshRenderers.size());
    _meshRenderers.push_back(r);
}

void RenderService::Remove(MeshRenderer* r) {
    // The slot must really hold this renderer, so removing one that is not registered here changes
    // nothing.
    const int32_t i = r->serviceIndex;
    if (i < 0 || i >= static_cast<int32_t>(_meshRenderers.size()) ||
        _meshRenderers[static_cast<size_t>(i)] != r)
        return;
    // Swap with the last: a hundred bees released from a pool do not shift ten thousand.
    MeshRenderer* last = _meshRenderers.back();
    _meshRenderers[static_cast<size_t>(i)] = last;
    // Removing slot 1 of A, B, C, D moves D into slot 1 and gives it index 1. When r is itself the
    // last one, this line writes to r, so the reset to -1 has to come afterwards.
    last->serviceIndex = i;
    _meshRenderers.pop_back();
    r->serviceIndex = -1;
}

void RenderService::Add(LineRenderer* l) {
    if (std::find(_lines.begin(), _lines.end(), l) == _lines.end()) _lines.push_back(l);
}
void RenderService::Remove(LineRenderer* l) {
    EraseValue(_lines, l);
}
void RenderService::Add(Light* l) {
    if (std::find(_lights.begin(), _lights.end(), l) == _lights.end()) _lights.push_back(l);
}
void RenderService::Remove(Light* l) {
    EraseValue(_lights, l);
}
void RenderService::Add(PostProcess* p) {
    if (std::find(_postProcesses.begin(), _postProcesses.end(), p) == _postProcesses.end())
        _postProcesses.push_back(p);
}
void RenderService::Remove(PostProcess* p) {
    EraseValue(_postProcesses, p);
}

void RenderService::QueueBurst(ParticleBurst* b) {
    // The flag mirrors membership of _pendingBursts and saves a search; every place that changes
    // the list must change both.
    if (b->pending) return;
    b->pending = true;
    _pendingBursts.push_back(b);
}

void RenderService::CancelBurst(ParticleBurst* b) {
    if (!b->pending) return;
    b->pending = false;
    EraseValue(_pendingBursts, b);
}

// Settings are read now rather than when the burst was queued. Nothing called in the loop may
// queue or cancel a burst, since that would change the list being walked.
void RenderService::FireBursts() {
    for (ParticleBurst* b : _pendingBursts) {
        b->pending = false;
        _particles.Burst(b->Settings());
    }
    _pendingBursts.clear();
}

// ---- frames

void RenderService::OnFrame(FramePhase phase) {
    if (phase != FramePhase::Render) return;
    // Bursts fire before the advance, so new particles already move by this frame's delta time.
    // Both steps come before the drawing() test and so run without a context too.
    FireBursts();
    _particles.Advance(_engine.time().deltaTime());
    _drewLastFrame = false;
    if (!drawing()) return;
    BuildFrame();
    if (_skipUnchanged) {
        // Only a window that skips pays for the fingerprint.
        const glm::ivec2 size = _context->DrawableSize();
        // Packs the width into the high 32 bits and the height into the low ones, so a resize
        // changes the value even when the scene does not: 1920 x 1080 gives 0x0000078000000438.
        // The casts to uint32_t stop a sign from spreading into the upper half.
        const uint64_t fingerprint =
            _frame.Fingerprint() ^
            (static_cast<uint64_t>(static_cast<uint32_t>(size.x)) << 32 | static_cast<uint32_t>(size.y));
        if (fingerprint == _lastFingerprint) {
            // Stops counting at a million, so a window left idle cannot overflow the int.
            _unchangedFrames = _unchangedFrames < 1000000 ? _unchangedFrames + 1 : _unchangedFrames;
        } else {
            _unchangedFrames = 0;
        }
        _lastFingerprint = fingerprint;
        if (_unchangedFrames > 0 && !_redraw) return;
    }
    // Cleared only when a frame is really drawn, so a request made while nothing can be drawn
    // waits until it can.
    if (_redraw) _renderer->DrawWholeNextFrame();
    _redraw = false;
    _renderer->Render(_frame);
    _drewLastFrame = true;
}

// Neither fires bursts nor advances particles, so a burst still queued is missing from this
// picture.
bool RenderService::RenderNow() {
    if (!drawing()) return false;
    BuildFrame();
    _renderer->DrawWholeNextFrame();
    _renderer->Render(_frame);
    _drewLastFrame = true;
    return true;
}

void RenderService::OnSceneUnloaded() {
    _particles.Clear();
    // The flags must be reset along with the list, or QueueBurst would ignore these bursts from
    // then on. The bursts must still be alive here.
    for (ParticleBurst* b : _pendingBursts) b->pending = false;
    _pendingBursts.clear();
}

void RenderService::BuildFrame() {
    _frame.Clear();
    BuildWorld();
    BuildUi();
}

void RenderService::BuildWorld() {
    // Only the light registered first counts. Intensity scales its colour but not its ambient
    // part.
    const Light* light = _lights.empty() ? nullptr : _lights.front();
    if (light) {
        _frame.light.direction = light->transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
        _frame.light.color = ToVec3(light->color()) * light->intensity();
        _frame.light.ambient = ToVec3(light->ambientColor());
        _frame.clearColor = ToVec4(light->backgroundColor());
    } else {
        _frame.light = defaultLight;
        _frame.clearColor = defaultBackground;
    }

    if (!_postProcesses.empty()) {
        const PostProcess* p = _postProcesses.front();
        _frame.post.active = true;
        // std::clamp passes NaN through, hence the finite test first. An infinite value becomes 0,
        // not 1.
        _frame.post.darken = std::clamp(std::isfinite(p->darken()) ? p->darken() : 0.0f, 0.0f, 1.0f);
        const float width = _engine.Service<Screen>().size().x;
        // Scales the radius with the screen, taking 1080 wide as 1: a radius of 4 on a screen 2160
        // wide becomes 8 pixels.
        const float radius = p->blurRadius() * width / 1080.0f;
        _frame.post.blurRadius = std::isfinite(radius) ? std::clamp(radius, 0.0f, 64.0f) : 0.0f;
    }

    // Without a camera there is no map to see; the UI still draws.
    const Camera* camera = Camera::main();
    // Light and post settings are already filled by now; meshes, lines and particles stay empty,
    // and _frame.camera keeps the values of an earlier frame.
    if (!camera) return;
    const Transform& view = camera->transform();
    _frame.camera.position = view.position();
    _frame.camera.rotation = view.rotation();
    _frame.camera.orthographicSize = camera->orthographicSize();
    _frame.camera.nearClip = camera->nearClipPlane();
    _frame.camera.farClip = camera->farClipPlane();
    _frame.camera.aspect = camera->aspect();

    _frame.meshes.reserve(_meshRenderers.size());
    for (const MeshRenderer* r : _meshRenderers) {
        const MeshHandle h = r->meshHandle();
        // Skips renderers with no mesh, whose handle is kNoMesh (-1), and any handle beyond the
        // table.
        if (h < 0 || h >= static_cast<MeshHandle>(_meshes.size())) continue;
        _frame.AddMesh(_meshes[static_cast<size_t>(h)].id, r->transform().localToWorld(), r->material());
    }
    for (const LineRenderer* l : _lines) l->AppendTo(_frame);
    _particles.AppendTo(_frame.particles);
}

void RenderService::BuildUi() {
    auto* ui = _engine.TryService<UiSystem>();
    if (!ui) return;
    ui->GraphicsInDrawOrder(_graphics);
    _masks.clear();
    // Erases the innermost open mask with the shape it was written with. The stack must not be
    // empty, and the pop comes last because m refers to the entry.
    auto closeMask = [this] {
        const OpenMask& m = _masks.back();
        _frame.AddMaskErase(m.rect, m.ref, m.texture);
        _masks.pop_back();
    };
    // A mask stays open while the graphics that follow are its owner's descendants. For mask A
    // with child B and then a sibling C, the items are A's mask, B, A's erase, C. Masks close from
    // the innermost outwards, and those still open after the last graphic are closed at the end.
    for (Graphic* g : _graphics) {
        while (!_masks.empty() && !IsAncestorOrSelf(_masks.back().owner, g->gameObject())) closeMask();
        const RectTransform* rect = g->rectTransform();
        if (!rect) continue;
        const ScreenRect screen = rect->ScreenRect();
        const UiMaterial m = g->MaterialForRendering();
        // 254 is the limit because a mask writes stencilRef + 1, which must fit in 8 bits. A mask
        // skipped here is not pushed, so it needs no erase.
        if (!Drawable(screen) || m.stencilComp == StencilComparison::Never || m.stencilRef > 254) continue;

        Color c = m.color;
        // Looks only at the graphic's own object, so a label on a child of the button keeps its
        // full colour.
        if (const Button* b = g->GetComponent<Button>(); b && !b->interactable()) {
            c.r *= disabledTint.r;
            c.g *= disabledTint.g;
            c.b *= disabledTint.b;
            c.a *= disabledTint.a;
        }
        const glm::vec4 colour = ToVec4(c);
        // Comparisons other than Equal and NotEqual draw without a stencil test.
        StencilMode test = StencilMode::None;
        if (m.stencilComp == StencilComparison::Equal) test = StencilMode::InsideMask;
        if (m.stencilComp == StencilComparison::NotEqual) test = StencilMode::OutsideMask;
        const uint8_t ref = static_cast<uint8_t>(m.stencilRef);
        const TextureId texture = SpriteTexture(m.sprite);

        // Tested before writesMask, so a text is always drawn as a label and never opens a mask.
        if (const auto* text = dynamic_cast<const Text*>(g)) {
            if (text->text().empty()) continue;
            // Canvas units to pixels: a scaled screen canvas or a world label seen from afar.
            const Vec2 units = rect->size();
            // A rect 50 units high that covers 100 pixels gives scale 2, so font size 14 becomes
            // 28 pixels. Width is used only when the height is not positive.
            float scale = units.y > 0.0f   ? screen.height / units.y
                          : units.x > 0.0f ? screen.width / units.x
                                           : 1.0f;
            if (!std::isfinite(scale) || scale <= 0.0f) scale = 1.0f;
            TextLayout layout;
            layout.size = text->fontSize() * scale;
            layout.align = text->alignment();
            if (!(layout.size > 0.0f) || !std::isfinite(layout.size)) continue;
            UiItem& item = _frame.AddText(text->text(), screen, layout, colour);
            item.stencil = test;
            item.stencilRef = ref;
        } else if (m.writesMask) {
            // A mask outside any other has stencilRef 0 and writes depth 1; one nested in it has 1
            // and writes 2. The test mode is not needed here, since writing depth n already keeps
            // to the enclosing mask.
            const uint8_t depth = static_cast<uint8_t>(m.stencilRef + 1);
            _frame.AddMask(screen, depth, m.showMaskGraphic, colour, texture);
            // Keeps the same rect, depth and texture for closeMask, so the erase covers exactly
            // what was written.
            _masks.push_back(OpenMask{&g->gameObject(), screen, depth, texture});
        } else {
            UiItem& item = _frame.AddQuad(screen, colour, texture);
            item.stencil = test;
            item.stencilRef = ref;
        }
    }
    while (!_masks.empty()) closeMask();
}

}  // namespace hive
