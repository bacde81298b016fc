/*
 * Loads a real font file and checks how text is measured, wrapped, aligned and turned into glyph
 * quads. The fixture gives each of its tests a freshly loaded font, while the last test uses a
 * bare one to see how failed loads behave. Expected positions are compared with tolerances, since
 * they depend on the shapes of the glyphs.
 */
#include "platform/render/font.h"

#include <gtest/gtest.h>

#include "platform/log.h"

namespace hive {
namespace {

// The fixture needs this file on the machine that runs the tests.
const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so the tests can count on a loaded
    // font.
    void SetUp() override { ASSERT_TRUE(font.Load(kFontPath)); }
    Font font;
};

TEST_F(FontTest, TextGrowsWithItsSizeAndWrapsToTheWidth) {
    glm::vec2 small = font.Measure("Beehive", 16), large = font.Measure("Beehive", 64);
    EXPECT_GT(small.x, 0.0f);
    EXPECT_NEAR(large.x / small.x, 4.0f, 0.2f);
    EXPECT_NEAR(large.y / small.y, 4.0f, 0.2f);

    glm::vec2 oneLine = font.Measure("pick the petals", 24);
    // At 60% of its one-line width the text has to break, and the height check below then expects
    // clearly more than one line.
    glm::vec2 wrapped = font.Measure("pick the petals", 24, oneLine.x * 0.6f);
    EXPECT_LT(wrapped.x, oneLine.x * 0.6f + 0.01f);
    EXPECT_GT(wrapped.y, oneLine.y * 1.5f);
    EXPECT_GT(font.Measure("a\nb", 24).y, oneLine.y * 1.5f) << "a line break starts a new line";
}

TEST_F(FontTest, LayoutPlacesGlyphsByAlignment) {
    ScreenRect rect{100, 50, 300, 80};
    auto bounds = [&](TextAlign align, TextVerticalAlign vertical) {
        TextLayout layout;
        layout.size = 32;
        layout.align = align;
        layout.verticalAlign = vertical;
        std::vector<GlyphQuad> quads;
        font.Layout("Zone 3", rect, layout, quads);
        EXPECT_EQ(quads.size(), 5u) << "one quad per visible glyph, none for the space";
        // Starting far outside any real position lets the first quad set both corners.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const GlyphQuad& q : quads) {
            lo = glm::min(lo, q.min);
            hi = glm::max(hi, q.max);
        }
        return std::make_pair(lo, hi);
    };
    auto [leftLo, leftHi] = bounds(TextAlign::Left, TextVerticalAlign::Top);
    EXPECT_NEAR(leftLo.x, rect.x, 4.0f);
    EXPECT_LE(leftHi.y, rect.y + rect.height + 0.5f);
    // Y grows upwards: the rectangle's top is 50 + 80 = 130, so the highest glyph edge has to lie
    // between 118 and 130.5.
    EXPECT_GT(leftHi.y, rect.y + rect.height - 12.0f);
    auto [rightLo, rightHi] = bounds(TextAlign::Right, TextVerticalAlign::Bottom);
    EXPECT_NEAR(rightHi.x, rect.x + rect.width, 4.0f);
    EXPECT_GE(rightLo.y, rect.y - 0.5f);
    auto [midLo, midHi] = bounds(TextAlign::Center, TextVerticalAlign::Middle);
    EXPECT_NEAR((midLo.x + midHi.x) / 2, rect.x + rect.width / 2, 3.0f);
    EXPECT_NEAR((midLo.y + midHi.y) / 2, rect.y + rect.height / 2, 6.0f);
}

TEST_F(FontTest, BadInputNeverCrashes) {
    std::vector<GlyphQuad> quads;
    TextLayout layout;
    // Truncated and invalid UTF-8, unknown characters, a nul, absurd sizes and rectangles.
    for (const std::string& text :
         {std::string("\xE2\x82"), std::string("\xFF\xFE zone"), std::string("\xF0\x9F\x90\x9D bee"),
          std::string("a\0b", 3), std::string("")}) {
        for (float size : {24.0f, 0.0f, -5.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
            layout.size = size;
            // Nothing is asserted about these results; the loop only requires that the calls
            // return.
            font.Layout(text, {0, 0, -10, 1e30f}, layout, quads);
            font.Measure(text, size, -1.0f);
        }
    }
    // The loop leaves the size at NaN, its last value, so a usable one has to be set before the
    // count below means anything.
    layout.size = 24;
    quads.clear();
    font.Layout("\xFF", {0, 0, 100, 100}, layout, quads);
    EXPECT_EQ(quads.size(), 1u) << "an invalid byte shows as a question mark";
}

TEST(Font, AMissingOrInvalidFileIsAnError) {
    Font font;
    Log::StartCapture();
    EXPECT_FALSE(font.Load("/nonexistent/font.ttf"));
    // This source file exists but is no font, so it exercises the parsing failure and not the
    // missing file. The path is joined at compile time, so HIVE_TEST_DIR has to be a string
    // literal.
    EXPECT_FALSE(font.Load(HIVE_TEST_DIR "/platform/render/font_test.cpp"));
    EXPECT_EQ(Log::CountContaining("render:", LogLevel::Error), 2);
    Log::StopCapture();
    EXPECT_FALSE(font.loaded());
    EXPECT_EQ(font.Measure("x", 20), glm::vec2(0.0f));
}

}  // namespace
}  // namespace hive
