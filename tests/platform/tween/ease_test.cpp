#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/tween/ease.h"
#include "support/test_game.h"

namespace hive {
namespace {

const EnumInfo& Eases() {
    return EnumInfoOf<Ease>();
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
    ASSERT_EQ(Eases().entries.size(), 31u);
    for (const auto& [name, value] : Eases().entries) {
        SCOPED_TRACE(name);
        const Ease e = static_cast<Ease>(value);
        EXPECT_EQ(EaseValue(e, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(e, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(e, -3.0f), 0.0f);  // clamped
        EXPECT_EQ(EaseValue(e, 7.0f), 1.0f);
        EXPECT_EQ(EaseValue(e, std::nanf("")), 0.0f);
        // Small steps near the ends stay near the ends (no jump at the edges of a formula; the
        // circular curves are steep there, hence the tiny step).
        EXPECT_NEAR(EaseValue(e, 1e-6f), 0.0f, 0.01f);
        EXPECT_NEAR(EaseValue(e, 1.0f - 1e-6f), 1.0f, 0.01f);
    }
}

// Each out-curve is its in-curve turned half round, each in-out curve is symmetric about the
// middle and, except for Back and Elastic (whose in-out forms stretch the swing), is the
// in-curve squeezed into the first half and the out-curve into the second: a slip in any one
// formula breaks one of these.
TEST(Ease, FamiliesAgree) {
    const char* families[] = {"Sine", "Quad", "Cubic", "Quart",   "Quint",
                              "Expo", "Circ", "Back",  "Elastic", "Bounce"};
    for (const char* f : families) {
        SCOPED_TRACE(f);
        int in = 0, out = 0, inOut = 0;
        ASSERT_TRUE(Eases().ValueOf(std::string("In") + f, in));
        ASSERT_TRUE(Eases().ValueOf(std::string("Out") + f, out));
        ASSERT_TRUE(Eases().ValueOf(std::string("InOut") + f, inOut));
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            const float i = EaseValue(static_cast<Ease>(in), t);
            EXPECT_NEAR(EaseValue(static_cast<Ease>(out), 1.0f - t), 1.0f - i, 2e-3f) << t;
            const float io = EaseValue(static_cast<Ease>(inOut), t);
            EXPECT_NEAR(io + EaseValue(static_cast<Ease>(inOut), 1.0f - t), 1.0f, 2e-3f) << t;
            if (std::string(f) == "Back" || std::string(f) == "Elastic") continue;
            const float expected = t < 0.5f ? 0.5f * EaseValue(static_cast<Ease>(in), 2 * t)
                                            : 0.5f + 0.5f * EaseValue(static_cast<Ease>(out), 2 * t - 1);
            EXPECT_NEAR(io, expected, 2e-3f) << t;
        }
    }
}

TEST(Ease, KnownValues) {
    const std::pair<Ease, float> atHalf[] = {
        {Ease::Linear, 0.5f},         {Ease::InQuad, 0.25f},    {Ease::OutQuad, 0.75f},
        {Ease::InCubic, 0.125f},      {Ease::OutCubic, 0.875f}, {Ease::InOutSine, 0.5f},
        {Ease::OutBounce, 0.765625f},
    };
    for (auto [e, v] : atHalf)
        EXPECT_NEAR(EaseValue(e, 0.5f), v, 1e-5f) << Eases().NameOf(static_cast<int>(e));
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
    // Back overshoots past the end and comes back.
    EXPECT_GT(EaseValue(Ease::OutBack, 0.6f), 1.0f);
    EXPECT_LT(EaseValue(Ease::InBack, 0.3f), 0.0f);
}

class EaseField : public Component {
    HIVE_COMPONENT(EaseField)
  public:
    void Reflect(FieldVisitor& v) override { v("_ease", _ease); }
    Ease _ease = Ease::Linear;
};
HIVE_REGISTER_COMPONENT(EaseField);

TEST(Ease, DesignersNameCurvesInData) {
    TestGame game;
    ASSERT_TRUE(game.LoadJson(R"({ "objects": [ { "name": "Mask",
        "components": [ { "type": "EaseField", "_ease": "OutBack" } ] } ] })"));
    EXPECT_EQ(game.Get<EaseField>("Mask")->_ease, Ease::OutBack);
    EXPECT_FALSE(game.engine().LoadSceneFromJson(R"({ "objects": [ { "name": "Mask",
        "components": [ { "type": "EaseField", "_ease": "Wobbly" } ] } ] })"));
    EXPECT_NE(game.engine().lastLoadError().find("OutQuad"), std::string::npos)
        << game.engine().lastLoadError();
}

}  // namespace
}  // namespace hive
