#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/wait.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/data_check.h"
#include "support/temp_dir.h"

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

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Data the data check refuses, played by the program: refused before the first island with one
// line and status 1, whatever it would have cost to play.
struct BrokenData {
    const char* name;
    const char* file;  // under the data folder
    std::function<void(const std::string& path)> breakIt;
    const char* says;
};

void Replace(const std::string& path, const std::string& from, const std::string& to) {
    std::string text = ReadText(path);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void PrintTo(const BrokenData& d, std::ostream* os) {
    *os << d.name;
}

const BrokenData kBrokenData[] = {
    {"NegativeUpgradeCost", "assets/beehives/BeehiveDataYellow.json",
     [](const std::string& p) {
         Replace(p, "\"_costProgression\": [", "\"_costProgression\": [-2147483648, ");
     },
     "-2147483648 is outside"},
    {"TwoBillionBeesAtStart", "scenes/island1.json",
     [](const std::string& p) { Replace(p, "\"_beeStartCount\": 24", "\"_beeStartCount\": 2000000000"); },
     "_beeStartCount: 2000000000 is outside"},
    // Sparse: the test costs no disk, and the program must not read it to refuse it.
    {"TwoHundredMegabyteScene", "scenes/island2.json",
     [](const std::string& p) { fs::resize_file(p, 200u * 1024 * 1024); }, "more than the 16 MB"},
};

// Runs the program on a data folder for a few frames; returns its exit status and what it said.
int PlayFewFrames(const TempDir& dir, const std::string& data, std::string& out) {
    const std::string cmd = std::string(HIVE_BINARY) + " --headless --frames 5 --data " + data + " --save " +
                            dir.Path("save.db") + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    const int status = p ? pclose(p) : -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ProgramDataTest : public ::testing::TestWithParam<BrokenData> {};

TEST_P(ProgramDataTest, IsRefusedBeforeItPlaysWithOneLine) {
    TempDir dir;
    const std::string data = dir.Path("data");
    fs::copy(HIVE_DATA_DIR, data, fs::copy_options::recursive);
    GetParam().breakIt(data + "/" + GetParam().file);
    std::string out;
    EXPECT_EQ(PlayFewFrames(dir, data, out), 1) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("cannot be played: " + data + "/" + GetParam().file), std::string::npos) << out;
    EXPECT_NE(out.find(GetParam().says), std::string::npos) << out;
}

// An asset nothing names yet (a new sound not wired up) is not broken data: the game plays
// and says so, while check-data still refuses it.
TEST(ProgramData, AnUnusedAssetIsPlayedWithAWarning) {
    TempDir dir;
    const std::string data = dir.Path("data");
    fs::copy(HIVE_DATA_DIR, data, fs::copy_options::recursive);
    fs::copy_file(data + "/assets/sounds/key_earned.wav", data + "/assets/sounds/stray.wav");
    std::string out;
    EXPECT_EQ(PlayFewFrames(dir, data, out), 0) << out;
    EXPECT_NE(out.find(data + "/assets/sounds/stray.wav: nothing uses the asset \"stray\""),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("cannot be played"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramDataTest, ::testing::ValuesIn(kBrokenData),
                         [](const ::testing::TestParamInfo<BrokenData>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace hive
