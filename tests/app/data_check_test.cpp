/*
 * Runs the data checker on the committed data, which must have no faults, and on a small broken
 * folder, where each fault must name its file and place.
 */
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
    // Two scenes are listed but only a.json is written, so the second is a fault of its own.
    std::ofstream(dir + "/scenes/build.json") << R"({"scenes": ["a", "missing"]})";
    std::ofstream(dir + "/scenes/a.json")
        << R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})";
    std::ofstream(dir + "/assets/Broken.json") << R"({"type": "NoSuchAsset"})";
    const auto faults = DataCheck::Run(dir);
    // Stops here on another count, as the lines below index three entries. The asset's fault comes
    // first, then the scenes' in list order.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_NE(faults[0].find("Broken.json: /type: unknown data asset type"), std::string::npos) << faults[0];
    EXPECT_NE(faults[1].find("a.json: /objects/0/components/0/type: unknown component type"),
              std::string::npos);
    EXPECT_NE(faults[2].find("missing.json: /: cannot read the file"), std::string::npos) << faults[2];
}

}  // namespace
}  // namespace hive
