/*
 * Checks that data assets are found by name, cached and reported when they can't be used. The
 * fixture writes two JSON assets into a temporary data folder, starts a game on that folder, and
 * the test loads them through the engine's Resources. Reflect ties the JSON keys to the fields of
 * the asset type.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/render/material_asset.h"
#include "support/test_game.h"

namespace hive {
namespace {

class HiveLevels : public DataAsset {
    HIVE_DATA_ASSET(HiveLevels)
  public:
    void Reflect(FieldVisitor& v) override { v("_costs", _costs); }
    std::vector<int32_t> _costs;
};
// Registration ties the class to the "type" string in the JSON, which Load also checks against the
// type asked for.
HIVE_REGISTER_DATA_ASSET(HiveLevels);

class ResourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from writing into or deleting
        // the same folder.
        dir = std::filesystem::temp_directory_path() /
              Str("hive_resources_", ::testing::UnitTest::GetInstance()->random_seed(), "_", getpid());
        Write("assets/hives/BeehiveDataYellow.json", R"({"type": "HiveLevels", "_costs": [10, 20]})");
        Write("assets/materials/Petal_Blue.json",
              R"({"type": "MaterialAsset", "_color": "#0000FF80", "_emission": 0.5})");
        // The asset files are on disk before the game starts, so the test doesn't depend on when
        // the data folder is read.
        EngineOptions options;
        options.dataDir = dir.string();
        game = std::make_unique<TestGame>(std::move(options));
    }
    void TearDown() override {
        // The game goes first, so that no engine is alive when its data folder is deleted.
        game.reset();
        std::filesystem::remove_all(dir);
    }
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories((dir / file).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk when Write returns.
        std::ofstream(dir / file) << text;
    }
    Resources& resources() { return game->engine().resources(); }
    std::filesystem::path dir;
    std::unique_ptr<TestGame> game;
};

TEST_F(ResourcesTest, ColourNamedAssetsLoadByNameOnceAndMissingOnesSayWhich) {
    const std::string yellow = "Yellow", blue = "Blue", green = "Green";
    auto* hive = resources().Load<HiveLevels>("BeehiveData" + yellow);
    ASSERT_NE(hive, nullptr);
    EXPECT_EQ(hive->_costs, (std::vector<int32_t>{10, 20}));
    // Comparing pointers, not contents, shows that the second load returns the same object.
    EXPECT_EQ(resources().Load<HiveLevels>("BeehiveData" + yellow), hive) << "cached";

    auto* petal = resources().Load<MaterialAsset>("Petal_" + blue);
    ASSERT_NE(petal, nullptr);
    // The last two hex digits are alpha: 80 is 128, so #0000FF80 becomes (0, 0, 1, 128/255).
    EXPECT_EQ(petal->ToMaterial().color, glm::vec4(0, 0, 1, 128 / 255.0f));
    EXPECT_EQ(petal->ToMaterial().emission, 0.5f);

    Log::StartCapture();
    EXPECT_EQ(resources().Load<MaterialAsset>("Petal_" + green), nullptr);
    // The second request for the same missing name still returns null but adds no line, so three
    // failed loads give two messages.
    EXPECT_EQ(resources().Load<MaterialAsset>("Petal_" + green), nullptr);
    // This file exists but holds a HiveLevels, so the message names the wrong type instead of
    // saying "not found".
    EXPECT_EQ(resources().Load<MaterialAsset>("BeehiveData" + yellow), nullptr);
    const std::vector<Log::Line> lines = Log::StopCapture();
    ASSERT_EQ(lines.size(), 2u) << "one message per missing name";
    EXPECT_EQ(lines[0].text, "asset \"Petal_Green\" not found");
    EXPECT_EQ(lines[1].text, "asset \"BeehiveDataYellow\" is not a MaterialAsset");
}

}  // namespace
}  // namespace hive
