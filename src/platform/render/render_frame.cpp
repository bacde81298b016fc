/*
 * Turns an orthographic camera into matrices and collects one frame's draws into flat lists. The
 * Add methods append in call order, and the UI ones return the new item so the caller can still
 * set its stencil or layout. Clear empties the lists for the next frame and saves the label
 * strings, which AddText then reuses. Fingerprint hashes the filled lists together with the
 * camera, light and post settings.
 */
#include "platform/render/render_frame.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/frame_hash.h"

namespace hive {

glm::mat4 RenderCamera::View() const {
    // Normalized so that a rotation that has drifted from unit length does not scale the picture.
    glm::quat q = glm::normalize(rotation);
    glm::vec3 right = q * glm::vec3(1.0f, 0.0f, 0.0f);
    glm::vec3 up = q * glm::vec3(0.0f, 1.0f, 0.0f);
    glm::vec3 forward = q * glm::vec3(0.0f, 0.0f, 1.0f);
    // GL's eye space looks down its -z: rows are right, up and backward. This basis is
    // mirrored against the world's; the renderer accounts for it when it picks the front face.
    glm::mat4 view(1.0f);
    for (int i = 0; i < 3; ++i) {
        view[i][0] = right[i];
        view[i][1] = up[i];
        view[i][2] = -forward[i];
    }
    // Moves the camera to the origin along each row. With no rotation and the camera at z = -10,
    // the world origin gets eye z = -10: ten units ahead, on GL's negative side.
    view[3][0] = -glm::dot(right, position);
    view[3][1] = -glm::dot(up, position);
    view[3][2] = glm::dot(forward, position);
    return view;
}

glm::mat4 RenderCamera::Projection(float aspectRatio) const {
    // The camera's own aspect wins over the target's. The negated test below also catches NaN,
    // which a plain a <= 0 would let through.
    float a = aspect > 0.0f ? aspect : aspectRatio;
    if (!(a > 0.0f)) a = 1.0f;
    // Half height 5 with aspect 1.6 shows x from -8 to 8 and y from -5 to 5. The fallbacks keep
    // the box from having zero size, which would divide by zero in the matrix.
    float h = orthographicSize > 0.0f ? orthographicSize : 1.0f;
    float n = nearClip, f = farClip > nearClip ? farClip : nearClip + 1.0f;
    return glm::ortho(-h * a, h * a, -h, h, n, f);
}

glm::vec2 RenderCamera::WorldToScreen(glm::vec3 world, glm::vec2 screenSize) const {
    float a = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
    glm::vec4 clip = Projection(a) * View() * glm::vec4(world, 1.0f);
    glm::vec2 ndc = glm::vec2(clip) / (clip.w != 0.0f ? clip.w : 1.0f);
    // Maps -1..1 to 0..size: on a 1920 x 1080 screen the centre (0, 0) lands on (960, 540).
    return (ndc * 0.5f + 0.5f) * screenSize;
}

void RenderFrame::Clear() {
    meshes.clear();
    ribbons.clear();
    ribbonPoints.clear();
    particles.clear();
    // Must run before ui.clear(), which would destroy the strings and free their buffers. The
    // camera, light and clear colour are not reset here and keep their values until overwritten.
    for (UiItem& item : ui)
        if (item.kind == UiItemKind::Text) spareTexts.push_back(std::move(item.text));
    ui.clear();
    post = PostProcessSettings{};
}

namespace detail {

void HashWorld(const RenderFrame& frame, FrameHasher& f) {
    const RenderCamera& camera = frame.camera;
    f.Value(camera.position), f.Value(camera.rotation), f.Value(camera.orthographicSize);
    f.Value(camera.nearClip), f.Value(camera.farClip), f.Value(camera.aspect);
    f.Value(frame.light.direction), f.Value(frame.light.color), f.Value(frame.light.ambient);
    f.Value(frame.clearColor);
    f.Value(frame.post.active), f.Value(frame.post.darken), f.Value(frame.post.blurRadius);
    f.List(frame.meshes);
    f.List(frame.ribbons);
    f.List(frame.ribbonPoints);
    f.List(frame.particles);
}

// A new UiItem field that affects the picture must be added here too, or a change in it leaves the
// fingerprint as it was.
void HashUiItem(const UiItem& item, FrameHasher& f) {
    // Field by field: the item has padding between its small fields.
    f.Value(item.kind), f.Value(item.rect), f.Value(item.color), f.Value(item.stencil);
    f.Value(item.stencilRef), f.Value(item.maskVisible), f.Value(item.texture), f.Value(item.uv);
    f.Value(item.font), f.Value(item.layout.size), f.Value(item.layout.align);
    f.Value(item.layout.verticalAlign), f.Value(item.layout.wrap);
    // The length goes in before the bytes, so the end of a label cannot be mistaken for the fields
    // that follow it.
    f.Value(item.text.size());
    f.Bytes(item.text.data(), item.text.size());
}

}  // namespace detail

uint64_t RenderFrame::Fingerprint() const {
    detail::FrameHasher f;
    detail::HashWorld(*this, f);
    f.Value(ui.size());
    for (const UiItem& item : ui) detail::HashUiItem(item, f);
    return f.h;
}

void RenderFrame::AddMesh(MeshId mesh, const glm::mat4& world, const Material& material) {
    meshes.push_back(MeshInstance{mesh, material, world});
}

void RenderFrame::AddRibbon(const glm::vec3* points, size_t count, float width, glm::vec4 color,
                            RibbonFacing facing) {
    if (!points || count < 2) return;
    Ribbon r;
    // Taken before the insert, so it is the index of this ribbon's first point: after a ribbon of
    // 3 points the next one starts at 3. An index also survives the vector growing. The input must
    // not point into ribbonPoints itself.
    r.firstPoint = static_cast<uint32_t>(ribbonPoints.size());
    r.pointCount = static_cast<uint32_t>(count);
    r.width = width;
    r.color = color;
    r.facing = facing;
    ribbonPoints.insert(ribbonPoints.end(), points, points + count);
    ribbons.push_back(r);
}

// The reference is good only until the next item is added, since the list may then move.
UiItem& RenderFrame::AddQuad(const ScreenRect& rect, glm::vec4 color, TextureId texture) {
    UiItem& item = ui.emplace_back();
    item.kind = UiItemKind::Quad;
    item.rect = rect;
    item.color = color;
    item.texture = texture;
    return item;
}

UiItem& RenderFrame::AddText(const std::string& text, const ScreenRect& rect, const TextLayout& layout,
                             glm::vec4 color) {
    UiItem& item = ui.emplace_back();
    item.kind = UiItemKind::Text;
    item.rect = rect;
    item.color = color;
    // Takes over an old label's buffer, so the assign below allocates only when the new text is
    // longer than that buffer holds.
    if (!spareTexts.empty()) {
        item.text = std::move(spareTexts.back());
        spareTexts.pop_back();
    }
    item.text.assign(text);
    item.layout = layout;
    return item;
}

UiItem& RenderFrame::AddMask(const ScreenRect& rect, uint8_t ref, bool visible, glm::vec4 color,
                             TextureId texture) {
    UiItem& item = AddQuad(rect, color, texture);
    item.stencil = StencilMode::WriteMask;
    item.stencilRef = ref;
    item.maskVisible = visible;
    return item;
}

// Rect, ref and texture must equal those given to AddMask, or part of the mask's shape stays
// raised in the stencil.
UiItem& RenderFrame::AddMaskErase(const ScreenRect& rect, uint8_t ref, TextureId texture) {
    UiItem& item = AddQuad(rect, glm::vec4(1.0f), texture);
    item.stencil = StencilMode::EraseMask;
    item.stencilRef = ref;
    item.maskVisible = false;
    return item;
}

}  // namespace hive
