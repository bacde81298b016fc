// Recordings made by the program and played back by it, from outside, as a developer would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace hive {
namespace {

int Program(const std::string& args, std::string* out = nullptr, const std::string& env = "") {
    const std::string cmd = env + std::string(HIVE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    const int status = pclose(p);
    if (out) *out = text;
    return WEXITSTATUS(status);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "replayed N frames": N.
long FramesReplayed(const std::string& out) {
    const size_t at = out.find("replayed ");
    return at == std::string::npos ? -1 : std::stol(out.substr(at + 9));
}

const std::string kReplays = std::string(HIVE_TEST_DIR) + "/data/replays";

// The autoplayer's game for a few seeds, recorded and played back: the same state report, and
// the store ends on the recorded one.
TEST(Replay, AutoplayedGamesReplayToTheirStateWhateverTheSeed) {
    TempDir dir;
    for (const char* seed : {"1", "2", "77"}) {
        const std::string rec = dir.Path(std::string(seed) + ".hirec");
        std::string out;
        ASSERT_EQ(Program(std::string("--headless --autoplay --frames 2400 --seed ") + seed + " --save " +
                              dir.Path(std::string(seed) + ".db") + " --record " + rec + " --state-json " +
                              dir.Path("played.json"),
                          &out),
                  0)
            << out;
        ASSERT_EQ(Program("--replay " + rec + " --headless --state-json " + dir.Path("replayed.json"), &out),
                  0)
            << out;
        EXPECT_NE(out.find("replayed 2400 frames"), std::string::npos) << out;
        EXPECT_NE(out.find("the store ended as recorded"), std::string::npos) << out;
        EXPECT_EQ(Slurp(dir.Path("played.json")), Slurp(dir.Path("replayed.json"))) << "seed " << seed;
    }
}

// A run killed without warning leaves a recording that replays to the frame it was in: the
// same place as a whole run of that many frames.
TEST(Replay, ARecordingCutByAKillReplaysToItsLastFrame) {
    TempDir dir;
    const std::string rec = dir.Path("killed.hirec");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string save = dir.Path("killed.db");
        execl(HIVE_BINARY, HIVE_BINARY, "--headless", "--autoplay", "--seed", "5", "-q", "--save",
              save.c_str(), "--record", rec.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Well into the tutorial's drags, at no chosen frame.
    for (int i = 0; i < 2000 && (!std::filesystem::exists(rec) || std::filesystem::file_size(rec) < 3000);
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the kill";

    std::string out;
    ASSERT_EQ(Program("--replay " + rec + " --headless --state-json " + dir.Path("replayed.json"), &out), 0)
        << out;
    const long frames = FramesReplayed(out);
    ASSERT_GT(frames, 0) << out;
    EXPECT_EQ(out.find("store ended"), std::string::npos) << "a killed run has no end to compare: " << out;
    ASSERT_EQ(Program("--headless --autoplay --seed 5 --frames " + std::to_string(frames) + " --save " +
                          dir.Path("whole.db") + " --state-json " + dir.Path("whole.json"),
                      &out),
              0)
        << out;
    EXPECT_EQ(Slurp(dir.Path("replayed.json")), Slurp(dir.Path("whole.json"))) << frames << " frames";
}

// Another version or other data: one line and no play, unless --force.
TEST(Replay, ARecordingOfAnotherVersionOrOtherDataIsRefused) {
    TempDir dir;
    const std::string rec = dir.Path("a.hirec");
    std::string out;
    ASSERT_EQ(Program("--headless --frames 30 --save " + dir.Path("a.db") + " --record " + rec, &out), 0)
        << out;

    // The version is the header's first string, after the magic, the format and its length.
    std::string bytes = Slurp(rec);
    ASSERT_GT(bytes.size(), 8u);
    bytes[7] = bytes[7] == '9' ? '8' : '9';
    std::ofstream(dir.Path("other-version.hirec"), std::ios::binary) << bytes;
    std::filesystem::copy(HIVE_DATA_DIR, dir.Path("data"), std::filesystem::copy_options::recursive);
    std::ofstream(dir.Path("data/scenes/build.json"), std::ios::app) << "\n";  // the same game, other bytes

    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"--replay " + dir.Path("other-version.hirec"), "was recorded by hive-isles "},
        {"--replay " + rec + " --data " + dir.Path("data"), "was recorded with other game data"},
        {"--replay " + dir.Path("nothing.hirec"), "cannot read the recording"},
        {"--replay " + dir.Path("a.db"), "is not a recording of this game"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Program(c.args + " --headless", &out), 2) << c.args;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    EXPECT_EQ(Program("--replay " + dir.Path("other-version.hirec") + " --headless --force", &out), 0) << out;
    EXPECT_NE(out.find("the store ended as recorded"), std::string::npos) << out;
}

// The kept recordings end on their recorded state report, played headless; a moment of one can
// be looked at; and a rule changed in the data makes them fail, so they guard how the game plays.
// They are played with --force: data that changed without changing the game leaves them good.
TEST(Replay, KeptRecordingsEndOnTheirRecordedStateAndCatchAChangedRule) {
    TempDir dir;
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kReplays)) {
        if (entry.path().extension() != ".hirec") continue;
        ++kept;
        const std::string rec = entry.path().string();
        const std::string want = entry.path().parent_path() / (entry.path().stem().string() + ".state.json");
        std::string out;
        EXPECT_EQ(
            Program("--replay " + rec + " --headless --force --state-json " + dir.Path("state.json"), &out),
            0)
            << out;
        EXPECT_EQ(Slurp(dir.Path("state.json")), Slurp(want))
            << rec << " no longer ends on its recorded state: if the game was meant to change, make it again "
            << "(README, Recordings)\n"
            << out;
    }
    EXPECT_GE(kept, 1);

    const std::string autoplayed = kReplays + "/autoplay-island1.hirec";
    std::string out;
    EXPECT_EQ(Program("--replay " + autoplayed + " --headless --force --until 600 --screenshot " +
                          dir.Path("moment.png") + " --state-json " + dir.Path("moment.json"),
                      &out),
              0)
        << out;
    EXPECT_NE(out.find("replayed 600 frames"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir.Path("moment.png")));
    EXPECT_NE(Slurp(dir.Path("moment.json")), Slurp(kReplays + "/autoplay-island1.state.json"));

    // Watched in a window, at the pace it was recorded (SDL's offscreen driver gives a real one).
    const std::string window = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
    EXPECT_EQ(Program("--replay " + kReplays + "/window-drags.hirec --force --until 90", &out, window), 0)
        << out;
    EXPECT_NE(out.find("replayed 90 frames"), std::string::npos) << out;

    // A yellow hive's first upgrade costs one honey more: the game the player had is gone.
    std::filesystem::copy(HIVE_DATA_DIR, dir.Path("data"), std::filesystem::copy_options::recursive);
    const std::string hive = dir.Path("data/assets/beehives/BeehiveDataYellow.json");
    std::string text = Slurp(hive);
    const size_t cost = text.find("_costProgression");
    ASSERT_NE(cost, std::string::npos);
    const size_t digit = text.find_first_of("0123456789", cost);
    text.insert(digit, "1");  // 20 -> 120, say: dearer, whatever it was
    std::ofstream(hive) << text;
    EXPECT_EQ(Program("--replay " + autoplayed + " --headless --force --data " + dir.Path("data") +
                          " --state-json " + dir.Path("changed.json"),
                      &out),
              1)
        << out;
    EXPECT_NE(out.find("the store did NOT end as recorded"), std::string::npos) << out;
    EXPECT_NE(Slurp(dir.Path("changed.json")), Slurp(kReplays + "/autoplay-island1.state.json"));
}

// A player's report: one plain tar of the recordings, the save and the rest, which unpacks with
// any tar and whose recording replays to where the session ended.
TEST(Replay, AReportBundlesWhatADeveloperReplays) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(Program("--headless --autoplay --frames 300 --save " + dir.Path("save.db") + " --record " +
                          dir.Path("recent.hirec") + " --state-json " + dir.Path("played.json"),
                      &out),
              0)
        << out;
    ASSERT_EQ(Program("report --save " + dir.Path("save.db") + " --out " + dir.Path("report.tar"), &out,
                      "XDG_CONFIG_HOME=" + dir.Path("config") + " "),
              0)
        << out;
    EXPECT_NE(out.find(dir.Path("report.tar")), std::string::npos) << out;
    std::filesystem::create_directories(dir.Path("unpacked"));
    ASSERT_EQ(std::system(("tar -xf " + dir.Path("report.tar") + " -C " + dir.Path("unpacked")).c_str()), 0);
    for (const char* name : {"recent.hirec", "save.db", "save.db.levels.jsonl"})
        EXPECT_EQ(Slurp(dir.Path("unpacked/") + name), Slurp(dir.Path(name))) << name;
    EXPECT_NE(Slurp(dir.Path("unpacked/version.txt")).find("hive-isles "), std::string::npos);
    EXPECT_EQ(Program("--replay " + dir.Path("unpacked/recent.hirec") + " --headless --state-json " +
                          dir.Path("replayed.json"),
                      &out),
              0)
        << out;
    EXPECT_EQ(Slurp(dir.Path("replayed.json")), Slurp(dir.Path("played.json")));
}

}  // namespace
}  // namespace hive
