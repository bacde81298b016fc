#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/data_check.h"

namespace hive {
namespace {

namespace fs = std::filesystem;

TEST(DataCheck, CommittedDataPasses) {
    EXPECT_EQ(DataCheck::Run(HIVE_DATA_DIR), std::vector<std::string>{});
}

TEST(DataCheck, LoaderFaultsAreReportedPerFile) {
    const std::string dir = testing::TempDir() + "/hive_check_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::create_directories(dir + "/scenes");
    fs::create_directories(dir + "/assets");
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["a", "missing"]})";
    std::ofstream(dir + "/scenes/a.json")
        << R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})";
    std::ofstream(dir + "/assets/Broken.json") << R"({"type": "NoSuchAsset"})";
    const auto faults = DataCheck::Run(dir);
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("Broken.json: /type: unknown data asset type"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("a.json: /objects/0/components/0/type: unknown component type"),
              std::string::npos);
    EXPECT_NE(faults[2].find("missing.json: /: cannot read the file"), std::string::npos) << faults[2];
}

// A file nothing names ships in every install for nothing, and is often a name mistyped where
// it should be used: the check names it, and a name made from a zone's colour counts as used.
TEST(DataCheck, AnAssetNothingUsesIsNamedByItsFile) {
    const std::string dir = testing::TempDir() + "/hive_unused_" + std::to_string(getpid());
    fs::remove_all(dir);
    fs::copy(HIVE_DATA_DIR, dir, fs::copy_options::recursive);
    fs::copy_file(dir + "/assets/sounds/key_earned.wav", dir + "/assets/sounds/stray.wav");
    const auto faults = DataCheck::Run(dir);
    EXPECT_EQ(faults,
              std::vector<std::string>{dir + "/assets/sounds/stray.wav: nothing uses the asset \"stray\" "
                                             "(no scene, template or asset names it)"});
    fs::remove_all(dir);
}

}  // namespace
}  // namespace hive
