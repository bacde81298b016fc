/*
 * Checks that an inverted mask image is the complement of an ordinary masked one. Two equal
 * full-screen images sit under the same mask, so whatever differs between them comes from the
 * image type.
 */
#include "ui/inverted_mask_image.h"

#include <gtest/gtest.h>

#include "support/test_game.h"

namespace hive {
namespace {

// A full-screen shade under a small mask in the middle of the screen: the shade shows and takes
// touches everywhere except inside the mask's hole.
TEST(InvertedMaskImage, DrawnAndTouchedOnlyOutsideItsMask) {
    TestGame game;
    ASSERT_TRUE(
        game.LoadJson(R"({ "objects": [ { "name": "Hud", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Hole", "components": [ { "type": "RectTransform", "_sizeDelta": [200, 200] },
                                        { "type": "UiImage" }, { "type": "Mask" } ], "children": [
        { "name": "Shade", "components": [
          { "type": "RectTransform", "_sizeDelta": [1080, 1920] }, { "type": "InvertedMaskImage" } ] },
        { "name": "Plain", "components": [
          { "type": "RectTransform", "_sizeDelta": [1080, 1920] }, { "type": "UiImage" } ] } ] } ] } ] })"));
    auto* shade = game.Get<InvertedMaskImage>("Shade");
    auto* plain = game.Get<UiImage>("Plain");
    EXPECT_EQ(shade->MaterialForRendering().stencilComp, StencilComparison::NotEqual);
    // The number is pinned as well as the name, so renumbering the enum fails here.
    EXPECT_EQ(static_cast<int>(shade->MaterialForRendering().stencilComp), 6);
    // Both images compare against the same reference value; the comparison alone is turned round.
    EXPECT_EQ(shade->MaterialForRendering().stencilRef, plain->MaterialForRendering().stencilRef);

    // At a canvas scale of 1 the 200 by 200 hole reaches 100 each way from (540, 960), so the
    // corner point lies inside both images but outside the hole.
    const Vec2 centre(540, 960), corner(50, 50);
    EXPECT_FALSE(shade->HitTest(centre));
    EXPECT_TRUE(shade->HitTest(corner));
    EXPECT_TRUE(plain->HitTest(centre));
    EXPECT_FALSE(plain->HitTest(corner));
}

}  // namespace
}  // namespace hive
