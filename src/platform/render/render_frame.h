#pragma once
// The draw list of one frame: everything the renderer draws, described as plain data.
// Scene components fill a RenderFrame every frame (the world in x-z, y up; UI in screen
// pixels with the origin at the bottom left), the renderer sorts and batches it. Keeping
// the list separate from the GL code is what lets the scene be tested without a GPU and
// lets one frame object be reused (Clear keeps the capacity, so steady frames do not
// allocate).
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "platform/render/font.h"

namespace hive {

enum class MeshId : uint32_t { None = 0 };
enum class TextureId : uint32_t { None = 0 };  // None draws plain colour
enum class FontId : uint32_t { Default = 0 };

// An orthographic camera. It looks along its local +z with local +y up and local +x to
// the right of the screen, so Euler (90, 0, 0) looks straight down with screen right = +x
// and screen up = +z, the way the map is laid out.
struct RenderCamera {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float orthographicSize = 5.0f;  // half the visible height, in world units
    float nearClip = 0.1f;
    float farClip = 200.0f;
    float aspect = 0.0f;  // width / height; 0 takes the target's

    glm::mat4 View() const;
    glm::mat4 Projection(float aspectRatio) const;
    // Pixels (origin bottom left) of a world point on a screen of the given size.
    glm::vec2 WorldToScreen(glm::vec3 world, glm::vec2 screenSize) const;
    glm::vec3 Forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
};

struct RenderLight {
    glm::vec3 direction = glm::normalize(glm::vec3(0.35f, -1.0f, 0.55f));  // the way the light travels
    glm::vec3 color{0.75f};
    glm::vec3 ambient{0.45f};
};

struct Material {
    glm::vec4 color{1.0f};  // alpha below 1 draws blended, after everything opaque
    float emission = 0.0f;  // 0 lit, 1 shows the colour as it is
};

// Instances of one mesh are drawn together in a single instanced call whatever their
// colours, so many bees cost one draw.
struct MeshInstance {
    MeshId mesh = MeshId::None;
    Material material;
    glm::mat4 world{1.0f};
};

enum class RibbonFacing {
    Up,      // lies flat on the map, like a path drawn on the ground
    Camera,  // turns its face to the camera, readable from any tilt
};

// A polyline drawn as a flat band `width` wide; its points live in RenderFrame::ribbonPoints.
struct Ribbon {
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    float width = 0.1f;
    glm::vec4 color{1.0f};
    RibbonFacing facing = RibbonFacing::Up;
};

// A round soft dot that faces the camera; ParticleSystem produces them.
struct ParticleSprite {
    glm::vec3 position{0.0f};
    float size = 0.1f;  // diameter in world units
    glm::vec4 color{1.0f};
};

// How a UI item uses the stencil buffer, which holds the depth of nested masks (0 at the
// start of the UI). A mask item with stencilRef n draws its shape (the opaque part of its
// sprite) into the stencil, raising it from n - 1 to n only inside its enclosing mask;
// items after it test against n: only inside it or only outside it. Once its children are
// drawn, the same shape with EraseMask lowers it back to n - 1, so later masks of the same
// depth do not see it.
enum class StencilMode { None, WriteMask, InsideMask, OutsideMask, EraseMask };

enum class UiItemKind { Quad, Text };

// One UI draw in painter's order: a coloured or textured quad, or a text label.
struct UiItem {
    UiItemKind kind = UiItemKind::Quad;
    ScreenRect rect;
    glm::vec4 color{1.0f};
    StencilMode stencil = StencilMode::None;
    uint8_t stencilRef = 1;   // the mask depth it writes, erases or tests
    bool maskVisible = true;  // a WriteMask item is also drawn (false: shape only); EraseMask never is
    // Quads
    TextureId texture = TextureId::None;
    ScreenRect uv{0.0f, 0.0f, 1.0f, 1.0f};  // texture area; (0, 0) is the picture's bottom left
    // Text
    std::string text;
    FontId font = FontId::Default;
    TextLayout layout;
};

// Darkens and blurs the 3D map (not the UI) while a popup is shown over it.
struct PostProcessSettings {
    bool active = false;
    float darken = 0.45f;     // share of the brightness taken away
    float blurRadius = 4.0f;  // in pixels of the full-size frame
};

struct RenderFrame {
    RenderCamera camera;
    RenderLight light;
    glm::vec4 clearColor{0.36f, 0.62f, 0.85f, 1.0f};
    std::vector<MeshInstance> meshes;
    std::vector<Ribbon> ribbons;
    std::vector<glm::vec3> ribbonPoints;
    std::vector<ParticleSprite> particles;
    std::vector<UiItem> ui;
    PostProcessSettings post;
    // The buffers of the last frame's label texts, handed to this frame's labels.
    std::vector<std::string> spareTexts;

    // Empties every list but keeps their storage, label texts included.
    void Clear();
    // A number that changes with anything drawn (camera, light, every item); two frames with the
    // same fingerprint show the same picture, bar a hash collision.
    uint64_t Fingerprint() const;

    void AddMesh(MeshId mesh, const glm::mat4& world, const Material& material);
    void AddRibbon(const glm::vec3* points, size_t count, float width, glm::vec4 color,
                   RibbonFacing facing = RibbonFacing::Up);
    void AddRibbon(const std::vector<glm::vec3>& points, float width, glm::vec4 color,
                   RibbonFacing facing = RibbonFacing::Up) {
        AddRibbon(points.data(), points.size(), width, color, facing);
    }
    UiItem& AddQuad(const ScreenRect& rect, glm::vec4 color, TextureId texture = TextureId::None);
    UiItem& AddText(const std::string& text, const ScreenRect& rect, const TextLayout& layout,
                    glm::vec4 color);
    // A mask shape: a quad (optionally a sprite's alpha) that raises the stencil to `ref`.
    UiItem& AddMask(const ScreenRect& rect, uint8_t ref, bool visible, glm::vec4 color = glm::vec4(1.0f),
                    TextureId texture = TextureId::None);
    // The same shape again after the mask's children: lowers the stencil back to ref - 1.
    UiItem& AddMaskErase(const ScreenRect& rect, uint8_t ref, TextureId texture = TextureId::None);
};

}  // namespace hive
