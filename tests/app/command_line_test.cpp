#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <glm/glm.hpp>
#include <iterator>
#include <string>

#include "app/command_line.h"
#include "platform/device/sdl_window.h"

namespace hive {
namespace {

TEST(CommandLine, FlagsAndBadValues) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string error;
    };
    const Case cases[] = {
        {{"--headless", "--frames", "10", "--seed", "7", "--save", "/tmp/x.db"}, true, ""},
        {{"--frames"}, false, "--frames needs a value"},
        {{"--frames", "-1"}, false, "--frames needs a whole number"},
        {{"--frames", "12abc"}, false, "--frames needs a whole number"},
        {{"--frames", "99999999999999999999"}, false, "--frames needs a whole number"},
        {{"--seed", "-3"}, false, "--seed needs a whole number"},
        {{"--save", ""}, false, "--save needs a file path"},
        {{"--save", "/tmp"}, false, "--save needs a file path, not the folder \"/tmp\""},
        {{"--save", "/tmp/no-such-folder-yet/"}, false, "--save needs a file path, not the folder"},
        {{"--fly"}, false, "unknown option \"--fly\""},
        {{"check-data", "check-data"}, false, "unknown option \"check-data\""},
        {{"--size", "720x1280"}, true, ""},
        {{"--size", "720"}, false, "--size needs WIDTHxHEIGHT"},
        {{"--size", "8x1280"}, false, "--size needs WIDTHxHEIGHT"},
        {{"--size", "720x"}, false, "--size needs WIDTHxHEIGHT"},
        {{"--headless", "--autoplay", "--levels", "9", "--watch", "3600"}, true, ""},
        {{"--levels", "2"}, false, "--levels is for the autoplayer"},
        {{"--autoplay", "--levels", "0"}, false, "--levels needs a whole number"},
        {{"--watch", "soon"}, false, "--watch needs a whole number"},
        {{"check-data", "--data", HIVE_DATA_DIR}, true, ""},
        {{"stats", "--save", "/tmp/x.db"}, true, ""},
        {{"stats", "check-data"}, false, "unknown option \"check-data\""},
        {{"--data", "/nonexistent/hive-data"},
         false,
         "--data needs a data folder, not \"/nonexistent/hive-data\""},
        {{"--data", ""}, false, "--data needs a data folder"},
        {{"--data"}, false, "--data needs a value"},
        {{"--state-json"}, false, "--state-json needs a value"},
        {{"--state-json", ""}, false, "--state-json needs a file path"},
        {{"--frames=10", "--save=/tmp/x.db", "--size=720x1280"}, true, ""},
        {{"--frames="}, false, "--frames needs a whole number"},
        {{"--headless=yes"}, false, "--headless takes no value"},
        {{"--fly=high"}, false, "unknown option \"--fly\""},
        {{"-v", "--quiet"}, true, ""},
        {{"--headless", "--autoplay", "--record", "/tmp/a.hirec"}, true, ""},
        {{"--record", ""}, false, "--record needs a file path"},
        {{"--replay", "/tmp/a.hirec", "--headless", "--until", "600", "--screenshot", "/tmp/a.png"},
         true,
         ""},
        {{"--replay", "/tmp/a.hirec", "--force", "--state-json", "/tmp/a.json"}, true, ""},
        {{"--until", "600"}, false, "--until is for a replay"},
        {{"--force"}, false, "--force is for a replay"},
        {{"--replay", "/tmp/a.hirec", "--until", "-1"}, false, "--until needs a whole number"},
        {{"--replay", "/tmp/a.hirec", "--autoplay"}, false, "--autoplay does not go with --replay"},
        {{"--replay", "/tmp/a.hirec", "--save", "/tmp/x.db"}, false, "--save does not go with --replay"},
        {{"--replay", "/tmp/a.hirec", "--seed", "3"}, false, "--seed does not go with --replay"},
        {{"--replay", "/tmp/a.hirec", "--frames", "3"}, false, "--frames (use --until) does not go"},
        {{"report", "--out", "/tmp/r.tar", "--save", "/tmp/x.db"}, true, ""},
        {{"--out", "/tmp/r.tar"}, false, "--out is for \"hive-isles report\""},
    };
    for (const Case& c : cases) {
        CommandLine cl;
        std::string error;
        EXPECT_EQ(ParseCommandLine(c.args, cl, error), c.ok) << c.args[0];
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    CommandLine cl;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"--headless", "--frames", "10", "--seed", "7"}, cl, error));
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 10);
    EXPECT_EQ(*cl.seed, 7u);
    ASSERT_TRUE(ParseCommandLine({"--frames=12", "--seed=8", "--save=/tmp/a=b.db", "-v"}, cl, error));
    EXPECT_EQ(cl.frames, 12);
    EXPECT_EQ(*cl.seed, 8u);
    EXPECT_EQ(cl.savePath, "/tmp/a=b.db") << "only the first = splits";
    EXPECT_EQ(cl.verbosity, 1);
    ASSERT_TRUE(ParseCommandLine({"-q"}, cl, error));
    EXPECT_EQ(cl.verbosity, -1);
}

TEST(CommandLine, HelpListsTheControlsAndTheWindowsSize) {
    const std::string usage = UsageText();
    // The expected size comes from the window's own defaults, so changing them without the help
    // text fails here.
    const WindowOptions window;
    EXPECT_NE(usage.find(std::to_string(window.width) + "x" + std::to_string(window.height)),
              std::string::npos)
        << usage;
    for (const char* control :
         {"wheel", "Ctrl-drag", "Shift-drag", "Esc", "F11", "-v, --verbose", "-q, --quiet"})
        EXPECT_NE(usage.find(control), std::string::npos) << control;
}

// Runs the binary through the shell and returns its exit code, with stdout and stderr together in
// out. The arguments are pasted in unquoted, so the shell splits them at spaces. env goes directly
// before the binary's path and must therefore end in a space.
int RunBinary(const std::string& args, std::string* out = nullptr, const std::string& env = "") {
    const std::string cmd = env + std::string(HIVE_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string text;
    while (fgets(buf, sizeof buf, p)) text += buf;
    // Closing waits for the program to end and returns a wait status, not the exit code itself: on
    // Linux exit code 2 arrives as 512, which WEXITSTATUS turns back into 2.
    const int status = pclose(p);
    if (out) *out = text;
    return WEXITSTATUS(status);
}

TEST(Program, HeadlessRunLeavesAValidSaveAndBadFlagsExitWithUsage) {
    // The process id in the name keeps test processes running side by side out of each other's
    // folders.
    const std::string dir = testing::TempDir() + "/hive_program_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::string out;
    EXPECT_EQ(RunBinary("--headless --frames 10 --save " + dir + "/save.db", &out), 0) << out;
    EXPECT_NE(out.find("10 frames"), std::string::npos) << out;
    std::string check;
    // The save is judged by the sqlite3 command-line tool, which must be installed, and not by the
    // game's own reader. Its stderr is captured too, so a missing tool shows up in the comparison
    // below.
    FILE* p = popen(("sqlite3 " + dir + "/save.db 'PRAGMA integrity_check' 2>&1").c_str(), "r");
    char buf[128];
    while (p && fgets(buf, sizeof buf, p)) check += buf;
    if (p) pclose(p);
    EXPECT_EQ(check, "ok\n");
    EXPECT_EQ(RunBinary("--frames nine", &out), 2);
    EXPECT_NE(out.find("usage:"), std::string::npos);
    EXPECT_EQ(RunBinary("--version", &out), 0);
    EXPECT_NE(out.find("hive-isles"), std::string::npos);
}

// The level reports a run leaves beside its save, read back by `hive-isles stats`: each save
// has its own, and a level counts as finished once its last zone is cleared.
TEST(Program, ARunReportsItsLevelBesideTheSaveAndStatsPrintsIt) {
    const std::string dir = testing::TempDir() + "/hive_stats_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string out;
    EXPECT_EQ(RunBinary("stats --save " + dir + "/save.db", &out), 1) << out;
    EXPECT_NE(out.find("no level reports"), std::string::npos) << out;
    ASSERT_EQ(RunBinary("--headless --frames 120 --save " + dir + "/save.db", &out), 0) << out;
    ASSERT_TRUE(std::filesystem::exists(dir + "/save.db.levels.jsonl"));
    EXPECT_EQ(RunBinary("stats --save " + dir + "/save.db", &out), 0) << out;
    EXPECT_NE(out.find("1      1       no        0h 00m 02s"), std::string::npos) << out;
    EXPECT_EQ(RunBinary("stats --save " + dir + "/other.db", &out), 1) << "another save's reports: " << out;
    std::filesystem::remove_all(dir);
}

// Without --save a headless run (and a display-less `make play`) plays on a save in memory:
// the player's own save, settings and reports are left alone.
TEST(Program, AHeadlessRunWithoutASaveLeavesThePlayersFilesAlone) {
    const std::string home = testing::TempDir() + "/hive_home_" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME=" + home +
                            " XDG_DATA_HOME=" + home + "/data XDG_CONFIG_HOME=" + home + "/config ";
    std::string out;
    for (const char* args : {"--headless --frames 30", "--frames 30"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunBinary(args, &out, env), 0) << out;
        EXPECT_NE(out.find("30 frames"), std::string::npos) << out;
    }
    EXPECT_TRUE(std::filesystem::is_empty(home)) << "nothing written under " << home;
    std::filesystem::remove_all(home);
}

// A designer's copy of the data: checked and played from its own folder, data/ untouched.
TEST(Program, PlaysAndChecksACopyOfTheData) {
    const std::string dir = testing::TempDir() + "/hive_data_" + std::to_string(getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::copy(HIVE_DATA_DIR, dir + "/data", std::filesystem::copy_options::recursive);
    const std::string save = " --save " + dir + "/save.db";
    std::string out;
    EXPECT_EQ(RunBinary("check-data --data " + dir + "/data", &out), 0) << out;
    EXPECT_EQ(RunBinary("--headless --frames 3 --data " + dir + "/data" + save, &out), 0) << out;

    // A hive upgrade in the copy pays the player two billion honey; the check names file and field.
    const std::string hive = dir + "/data/assets/beehives/BeehiveDataYellow.json";
    std::ofstream(hive) << R"({"type": "BeehiveData", "_modelsProgression": ["HiveModel_Yellow_1",
        "HiveModel_Yellow_2", "HiveModel_Yellow_3"], "_costProgression": [-2147483648, 36]})";
    EXPECT_EQ(RunBinary("check-data --data " + dir + "/data", &out), 1) << out;
    EXPECT_EQ(out,
              hive +
                  ": BeehiveData _costProgression[0]: -2147483648 is outside 0 to 1000000 (honey an upgrade "
                  "costs)\n");
    EXPECT_EQ(RunBinary("check-data", &out), 0) << "data/ itself is untouched: " << out;

    const std::string scene = dir + "/data/scenes/island1.json";
    std::ofstream(scene) << R"({"objects": [{"name": "A", "position": [0, 1e400, 0]}]})";
    EXPECT_EQ(RunBinary("check-data --data " + dir + "/data", &out), 1) << out;
    EXPECT_NE(out.find(scene + ": /: invalid JSON: number overflow"), std::string::npos) << out;
    // The game refuses what the check refuses, before the first island, in one line.
    EXPECT_EQ(RunBinary("--headless --frames 3 --data " + dir + "/data" + save, &out), 1) << out;
    EXPECT_NE(out.find("cannot be played: " + hive), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    std::filesystem::remove_all(dir);
}

// The picture's size from its PNG header (width and height are big-endian at bytes 16-23).
glm::ivec2 PngSize(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that is missing or too short gives 0 x 0, which matches none of the expected sizes,
    // so the caller's comparison fails without a separate check.
    if (!f) return {0, 0};
    unsigned char h[24] = {};
    const size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n != sizeof h) return {0, 0};
    // The highest byte comes first: 0, 0, 2, 28 gives 2 * 256 + 28 = 540.
    auto be = [&](int at) { return (h[at] << 24) | (h[at + 1] << 16) | (h[at + 2] << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

// Counts line ends, so a last line without one is not counted: "a\nb" gives 1.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Program, ScreenshotsHeadlessAndInAWindowAndOneLineWhenNoneCanBeMade) {
    const std::string dir = testing::TempDir() + "/hive_shots_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string save = " --save " + dir + "/save.db";
    std::string out;
    // The size asked for differs from the default window's, so the picture can match only if
    // --size reached the renderer.
    EXPECT_EQ(RunBinary("--headless --frames 3 --size 180x320 --screenshot " + dir + "/a.png" + save, &out),
              0)
        << out;
    EXPECT_EQ(PngSize(dir + "/a.png"), glm::ivec2(180, 320));

    // No GL at all: the run still plays, says why in one line besides its summary, and fails.
    const std::string noGl = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/none.json ";
    EXPECT_EQ(RunBinary("--headless --frames 3 --screenshot " + dir + "/b.png" + save, &out, noGl), 1) << out;
    EXPECT_FALSE(std::filesystem::exists(dir + "/b.png"));
    EXPECT_EQ(CountLines(out), 2) << out;
    EXPECT_NE(out.find("no screenshot written"), std::string::npos) << out;
    EXPECT_EQ(RunBinary("--headless --frames 3" + save, &out, noGl), 0)
        << "no screenshot asked, no failure: " << out;

    // No display: one line, then the autoplayer's headless run.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ";
    EXPECT_EQ(RunBinary("--frames 3" + save, &out, noDisplay), 0) << out;
    EXPECT_NE(out.find("no display"), std::string::npos) << out;
    EXPECT_NE(out.find("the autoplayer plays headless"), std::string::npos) << out;
    EXPECT_NE(out.find("3 frames of"), std::string::npos) << out;
    EXPECT_EQ(CountLines(out), 2) << out;

    // SDL's offscreen video driver gives the window path a real window and GL context here.
    // (Its EGL teardown leaves a few driver bytes behind, which is not ours to report.)
    const std::string window = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 ";
    EXPECT_EQ(RunBinary("--frames 3 --screenshot " + dir + "/c.png" + save, &out, window), 0) << out;
    // No --size was given, so this is the default window's size.
    EXPECT_EQ(PngSize(dir + "/c.png"), glm::ivec2(540, 960)) << "the portrait window: " << out;
}

// Whatever the machine has for sound, the terminal gets the game's own lines only: the sound
// library's driver chatter goes to the debug log, and -q leaves only warnings and errors.
TEST(Program, EveryLineIsTheGamesOwnAndQuietSaysOnlyWarnings) {
    const std::string dir = testing::TempDir() + "/hive_lines_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // The audio driver is left unset here, unlike in the screenshot test, so that the machine's
    // real sound library gets its chance to print.
    const std::string window = "SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 ";
    std::string out;
    EXPECT_EQ(RunBinary("--frames 2 --save " + dir + "/save.db", &out, window), 0) << out;
    size_t start = 0;
    // Walks the output line by line; 11 is the length of "hive-isles:".
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_EQ(out.compare(start, 11, "hive-isles:"), 0) << out.substr(start, end - start);
    EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;

    EXPECT_EQ(RunBinary("-q --headless --frames 2 --save " + dir + "/save.db", &out), 0) << out;
    EXPECT_EQ(out.find("info:"), std::string::npos) << out;
    EXPECT_EQ(RunBinary("-v --headless --frames=2 --save " + dir + "/save.db", &out), 0) << out;
    // The debug line appears with -v, the counterpart of the quiet run above.
    EXPECT_NE(out.find("debug: data from "), std::string::npos) << out;
}

}  // namespace
}  // namespace hive
