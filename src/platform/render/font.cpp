/*
 * Bakes a TrueType font at several pixel sizes into one byte-per-texel atlas and turns UTF-8 text
 * into textured quads. Load does the file reading and packing; after it, Layout and Measure both
 * send text through BreakLines, which decodes it to glyph indices and splits it into lines, so
 * measured sizes agree with what is drawn. A glyph index is a position in the sorted codepoint
 * list and serves every baked size alike. BreakLines leaves its result in mutable scratch shared
 * by the const methods, so one font must not lay out text from two threads at once.
 */
#include "platform/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/log.h"

#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

namespace hive {

namespace {

constexpr int kAtlasSize = 1024;
constexpr int kWhiteRows = 4;  // rows at the top of the atlas kept for the white patch
constexpr float kBakedSizes[] = {16.0f, 24.0f, 32.0f, 48.0f, 64.0f, 96.0f};
constexpr int kSizeCount = static_cast<int>(sizeof(kBakedSizes) / sizeof(kBakedSizes[0]));

std::vector<int> BakedCodepoints() {
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    // The symbols the game's labels use beyond ASCII.
    for (int c : {0xB7, 0xD7, 0x2022, 0x2026, 0x2190, 0x2192, 0x2605, 0x2713}) cps.push_back(c);
    return cps;
}

// Decodes one UTF-8 sequence; malformed input yields U+FFFD and moves on by a byte.
uint32_t NextCodepoint(const std::string& s, size_t& i) {
    unsigned char b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The leading bits of the first byte give the number of continuation bytes: 110 means one,
    // 1110 two, 11110 three; a stray continuation byte matches none and gives -1.
    int extra = (b0 >> 5) == 0x6 ? 1 : (b0 >> 4) == 0xE ? 2 : (b0 >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the first byte. For C2 B7, extra is 1, the mask 0x1F
    // leaves 2, and the loop makes (2 << 6) | 0x37 = 0xB7.
    uint32_t cp = b0 & (0x3Fu >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

}  // namespace

struct Font::Impl {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    std::vector<int> codepoints;
    std::vector<stbtt_packedchar> chars;  // kSizeCount blocks of codepoints.size()
    std::vector<uint8_t> atlas;
    int ascent = 0, descent = 0, lineGap = 0;
    int questionMark = 0;

    // Relies on kBakedSizes being in ascending order: 20 picks index 1 (24 px). Above 96 the last
    // index is returned, so the caller's scale exceeds 1 and the glyphs are enlarged.
    int SizeIndex(float size) const {
        for (int i = 0; i < kSizeCount; ++i)
            if (kBakedSizes[i] >= size) return i;
        return kSizeCount - 1;
    }
    // Binary search, so codepoints must be sorted. A character outside the baked set, U+FFFD from
    // malformed UTF-8 included, becomes the question mark.
    int GlyphIndex(uint32_t cp) const {
        auto it = std::lower_bound(codepoints.begin(), codepoints.end(), static_cast<int>(cp));
        if (it == codepoints.end() || *it != static_cast<int>(cp)) return questionMark;
        return static_cast<int>(it - codepoints.begin());
    }
    // Each size owns a block of codepoints.size() entries in chars: with the 103 codepoints baked
    // here, glyph 5 of size index 2 sits at 2 * 103 + 5 = 211.
    float Advance(int sizeIndex, int glyph, float scale) const {
        return chars[static_cast<size_t>(sizeIndex) * codepoints.size() + static_cast<size_t>(glyph)]
                   .xadvance *
               scale;
    }
    // Kerning comes in unscaled font units, hence emScale (pixels per unit at the requested size)
    // and not the baked-size ratio that Advance takes.
    float Kern(int a, int b, float emScale) const {
        return static_cast<float>(stbtt_GetCodepointKernAdvance(&info, codepoints[static_cast<size_t>(a)],
                                                                codepoints[static_cast<size_t>(b)])) *
               emScale;
    }

    // A line is a run of `glyphs` (lines follow each other in it).
    struct Line {
        size_t first = 0;
        size_t count = 0;
        float width = 0;
    };
    // Breaks text into lines of glyph indices, wrapping at spaces beyond maxWidth (> 0), into
    // the scratch below, which keeps its storage: labels laid out every frame allocate nothing.
    void BreakLines(const std::string& text, float size, float maxWidth) const;
    mutable std::vector<int> glyphs;
    mutable std::vector<Line> lines;
    mutable std::vector<int> word;
};

Font::Font() : _impl(std::make_unique<Impl>()) {}
Font::~Font() = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

bool Font::loaded() const {
    return _impl && !_impl->atlas.empty();
}
int Font::atlasWidth() const {
    return loaded() ? kAtlasSize : 0;
}
int Font::atlasHeight() const {
    return loaded() ? kAtlasSize : 0;
}
const std::vector<uint8_t>& Font::Atlas() const {
    static const std::vector<uint8_t> none;
    return _impl ? _impl->atlas : none;
}
// Centre of texel (1, 1). Its neighbours 0 to 2 are white too, so linear filtering picks up no
// glyph or empty texel.
glm::vec2 Font::WhiteUv() const {
    return glm::vec2(1.5f / kAtlasSize, 1.5f / kAtlasSize);
}

bool Font::Load(const std::string& ttfPath) {
    if (!_impl) _impl = std::make_unique<Impl>();
    // Everything is built in a local Impl and moved in at the end, so a failed load leaves a
    // previously loaded font usable.
    Impl fresh;
    std::ifstream in(ttfPath, std::ios::binary);
    if (!in) {
        Log::Error(Str("render: font ", ttfPath, " cannot be opened"));
        return false;
    }
    fresh.ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    int offset = fresh.ttf.empty() ? -1 : stbtt_GetFontOffsetForIndex(fresh.ttf.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&fresh.info, fresh.ttf.data(), offset)) {
        Log::Error(Str("render: ", ttfPath, " is not a TrueType font"));
        return false;
    }
    stbtt_GetFontVMetrics(&fresh.info, &fresh.ascent, &fresh.descent, &fresh.lineGap);
    fresh.codepoints = BakedCodepoints();
    std::sort(fresh.codepoints.begin(), fresh.codepoints.end());
    fresh.questionMark = static_cast<int>(
        std::lower_bound(fresh.codepoints.begin(), fresh.codepoints.end(), '?') - fresh.codepoints.begin());
    size_t perSize = fresh.codepoints.size();
    fresh.chars.resize(perSize * kSizeCount);
    fresh.atlas.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    for (int y = 0; y < kWhiteRows; ++y)
        for (int x = 0; x < kWhiteRows; ++x) fresh.atlas[static_cast<size_t>(y) * kAtlasSize + x] = 255;

    stbtt_pack_context pack;
    // Glyphs are packed below the white rows: the area starts 4 * 1024 = 4096 bytes in and is 1020
    // rows high. stbtt_PackBegin clears the area it gets, so passing the whole atlas would wipe
    // the patch.
    unsigned char* packArea = fresh.atlas.data() + static_cast<size_t>(kWhiteRows) * kAtlasSize;
    if (!stbtt_PackBegin(&pack, packArea, kAtlasSize, kAtlasSize - kWhiteRows, kAtlasSize, 1, nullptr)) {
        Log::Error(Str("render: cannot bake ", ttfPath));
        return false;
    }
    std::vector<stbtt_pack_range> ranges(kSizeCount);
    for (int i = 0; i < kSizeCount; ++i) {
        // STBTT_POINT_SIZE makes the size mean the em height instead of ascent to descent,
        // matching the stbtt_ScaleForMappingEmToPixels used for kerning and line metrics.
        ranges[static_cast<size_t>(i)].font_size = STBTT_POINT_SIZE(kBakedSizes[i]);
        ranges[static_cast<size_t>(i)].first_unicode_codepoint_in_range = 0;
        ranges[static_cast<size_t>(i)].array_of_unicode_codepoints = fresh.codepoints.data();
        ranges[static_cast<size_t>(i)].num_chars = static_cast<int>(perSize);
        ranges[static_cast<size_t>(i)].chardata_for_range = &fresh.chars[perSize * static_cast<size_t>(i)];
    }
    int packed = stbtt_PackFontRanges(&pack, fresh.ttf.data(), 0, ranges.data(), kSizeCount);
    stbtt_PackEnd(&pack);
    if (!packed) {
        Log::Error(Str("render: the glyphs of ", ttfPath, " do not fit the atlas"));
        return false;
    }
    // Packed coordinates are relative to the pack area; make them atlas coordinates.
    for (stbtt_packedchar& c : fresh.chars) {
        c.y0 = static_cast<unsigned short>(c.y0 + kWhiteRows);
        c.y1 = static_cast<unsigned short>(c.y1 + kWhiteRows);
    }
    *_impl = std::move(fresh);
    // stbtt_fontinfo points into the ttf bytes, which moved with the vector's buffer.
    stbtt_InitFont(&_impl->info, _impl->ttf.data(), offset);
    return true;
}

// Leaves at least one line in lines, which callers rely on for lines.size() - 1. When wrapping,
// glyphs wait in word until a space, a newline or the end of the text places them; without
// wrapping they go straight to the line.
void Font::Impl::BreakLines(const std::string& text, float size, float maxWidth) const {
    glyphs.clear();
    lines.clear();
    word.clear();
    const int si = SizeIndex(size);
    const float scale = size / kBakedSizes[si];
    const float emScale = stbtt_ScaleForMappingEmToPixels(&info, size);
    const int space = GlyphIndex(' ');
    const bool wrap = maxWidth > 0;
    auto append = [&](int g) {
        Line& line = lines.back();
        // The first glyph of a line has nothing to kern against. Layout moves its pen by the same
        // sums, so line widths match the drawing.
        if (line.count > 0) line.width += Kern(glyphs.back(), g, emScale);
        glyphs.push_back(g);
        ++line.count;
        line.width += Advance(si, g, scale);
    };
    auto newLine = [&] { lines.push_back(Line{glyphs.size(), 0, 0.0f}); };
    // Greedy wrapping at spaces; a word longer than the width gets a line of its own.
    auto placeWord = [&] {
        // An empty word means leading or repeated spaces, which are therefore dropped when
        // wrapping: "a  b" comes out as "a b".
        if (word.empty()) return;
        // Not to be read after newLine(), whose push_back can move the lines.
        const Line& line = lines.back();
        if (line.count > 0) {
            // Tries the line with a space and the word added. Ignoring kerning, a 50 px line, a 5
            // px space and a 30 px word make 85, so at maxWidth 80 the word starts a new line and
            // the space is dropped.
            float width = line.width + Kern(glyphs.back(), space, emScale) + Advance(si, space, scale);
            int previous = space;
            for (int g : word) {
                width += Kern(previous, g, emScale) + Advance(si, g, scale);
                previous = g;
            }
            if (width <= maxWidth) {
                append(space);
            } else {
                newLine();
            }
        }
        for (int g : word) append(g);
        word.clear();
    };
    auto add = [&](int g) {
        if (!wrap) {
            append(g);
        } else if (g == space) {
            placeWord();
        } else {
            word.push_back(g);
        }
    };
    newLine();
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = NextCodepoint(text, i);
        // The pending word has to be placed before the break, or it would land on the next line.
        // Carriage returns match no branch, so CR LF breaks once.
        if (cp == '\n') {
            if (wrap) placeWord();
            newLine();
        } else if (cp == '\t') {
            add(space);
        } else if (cp != '\r') {
            add(GlyphIndex(cp));
        }
    }
    if (wrap) placeWord();
}

void Font::Layout(const std::string& text, const ScreenRect& rect, const TextLayout& layout,
                  std::vector<GlyphQuad>& out) const {
    // The negated comparison also rejects a NaN size.
    if (!loaded() || text.empty() || !(layout.size > 0.0f) || !std::isfinite(layout.size)) return;
    const Impl& f = *_impl;
    int si = f.SizeIndex(layout.size);
    float scale = layout.size / kBakedSizes[si];
    float emScale = stbtt_ScaleForMappingEmToPixels(&f.info, layout.size);
    float ascent = static_cast<float>(f.ascent) * emScale;
    float descent = static_cast<float>(f.descent) * emScale;  // negative
    float lineHeight = (static_cast<float>(f.ascent - f.descent + f.lineGap)) * emScale;
    f.BreakLines(text, layout.size, layout.wrap ? rect.width : 0.0f);
    const std::vector<Impl::Line>& lines = f.lines;
    const std::vector<int>& glyphs = f.glyphs;

    // With ascent 30, descent -10 and gap 4, baselines are 44 apart and three lines take 40 + 2 *
    // 44 = 128; centred in a rectangle 200 high at y 0, top becomes 164.
    float blockHeight = ascent - descent + lineHeight * static_cast<float>(lines.size() - 1);
    float top = rect.y + rect.height;
    switch (layout.verticalAlign) {
        case TextVerticalAlign::Top:
            break;
        case TextVerticalAlign::Middle:
            top = rect.y + 0.5f * (rect.height + blockHeight);
            break;
        case TextVerticalAlign::Bottom:
            top = rect.y + blockHeight;
            break;
    }
    float baseline = top - ascent;
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    size_t perSize = f.codepoints.size();
    for (const Impl::Line& line : lines) {
        float x = rect.x;
        if (layout.align == TextAlign::Center) x = rect.x + 0.5f * (rect.width - line.width);
        if (layout.align == TextAlign::Right) x = rect.x + rect.width - line.width;
        const int* g = glyphs.data() + line.first;
        for (size_t k = 0; k < line.count; ++k) {
            const stbtt_packedchar& c =
                f.chars[static_cast<size_t>(si) * perSize + static_cast<size_t>(g[k])];
            // Blank glyphs such as the space get no quad but still advance the pen.
            if (c.x1 > c.x0 && c.y1 > c.y0) {
                GlyphQuad q;
                // Packed offsets are y-down from the pen on the baseline.
                q.min = glm::vec2(x + c.xoff * scale, baseline - c.yoff2 * scale);
                q.max = glm::vec2(x + c.xoff2 * scale, baseline - c.yoff * scale);
                // Screen y runs up while atlas rows run down, so the quad's lower edge takes the
                // glyph's bottom row, y1.
                q.uvMin = glm::vec2(c.x0 * inv, c.y1 * inv);
                q.uvMax = glm::vec2(c.x1 * inv, c.y0 * inv);
                out.push_back(q);
            }
            x += c.xadvance * scale;
            if (k + 1 < line.count) x += f.Kern(g[k], g[k + 1], emScale);
        }
        baseline -= lineHeight;
    }
}

// Height is computed like Layout's block height. Width is that of the widest line, which can
// exceed maxWidth when a single word is too long.
glm::vec2 Font::Measure(const std::string& text, float size, float maxWidth) const {
    if (!loaded() || text.empty() || !(size > 0.0f) || !std::isfinite(size)) return glm::vec2(0.0f);
    const Impl& f = *_impl;
    float emScale = stbtt_ScaleForMappingEmToPixels(&f.info, size);
    f.BreakLines(text, size, maxWidth);
    const std::vector<Impl::Line>& lines = f.lines;
    float width = 0;
    for (const Impl::Line& line : lines) width = std::max(width, line.width);
    float lineHeight = static_cast<float>(f.ascent - f.descent + f.lineGap) * emScale;
    float height = static_cast<float>(f.ascent - f.descent) * emScale +
                   lineHeight * static_cast<float>(lines.size() - 1);
    return glm::vec2(width, height);
}

}  // namespace hive
