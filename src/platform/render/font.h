#pragma once
// A TrueType font baked into one glyph atlas, and the text layout on top of it. The
// atlas holds the printable ASCII range and a few symbols at several pixel sizes, and a
// white patch, so that text and plain UI quads share one texture and batch into the same
// draw. Text asks for the smallest baked size not below the one it needs and scales
// down, which keeps small labels crisp. Pure CPU work: the renderer uploads Atlas().
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace hive {

// A rectangle in screen pixels, origin at the bottom left.
struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenRect&) const = default;
};

enum class TextAlign { Left, Center, Right };
enum class TextVerticalAlign { Top, Middle, Bottom };

struct TextLayout {
    float size = 32.0f;  // pixel height of the em
    TextAlign align = TextAlign::Center;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Middle;
    bool wrap = true;  // break lines at spaces to fit the rectangle's width
};

// One glyph to draw: a screen rectangle (y up) and where it sits in the atlas.
struct GlyphQuad {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec2 uvMin{0.0f}, uvMax{0.0f};
};

class Font {
  public:
    Font();
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    // False, with an error naming the file, when it is missing or not a TrueType font.
    bool Load(const std::string& ttfPath);
    bool loaded() const;

    // Lays `text` (UTF-8; unknown characters show as '?') out inside `rect`, appending
    // one quad per visible glyph to `out`. Text that does not fit overflows the rectangle.
    void Layout(const std::string& text, const ScreenRect& rect, const TextLayout& layout,
                std::vector<GlyphQuad>& out) const;
    // Width and height of the laid-out text; maxWidth <= 0 means no wrapping.
    glm::vec2 Measure(const std::string& text, float size, float maxWidth = 0.0f) const;

    // The atlas: one coverage byte per texel, row 0 at v = 0.
    int atlasWidth() const;
    int atlasHeight() const;
    const std::vector<uint8_t>& Atlas() const;
    // A texel centre inside the white patch: plain quads sample it.
    glm::vec2 WhiteUv() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace hive
