#pragma once
// The program's command line. Parsing never exits: it returns what to do, so that
// tests can drive it and main() decides the exit code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hive {

struct CommandLine {
    bool help = false;
    bool version = false;
    bool headless = false;
    int frames = -1;       // -1: until the window closes (headless: a default)
    std::string savePath;  // empty: the user's data directory
    std::string dataDir;   // --data; empty: found beside the program (app/data_dir.h)
    std::optional<uint64_t> seed;
    std::string screenshot;
    std::string stateJson;  // --state-json: where the state report goes after the last frame
    int width = 0;          // --size: the screen in pixels (0: the window's, or the portrait default)
    int height = 0;
    bool autoplay = false;
    int levels = -1;          // --levels: levels the autoplayer plays (-1: one headless, no end in a window)
    std::string commitTrace;  // --commit-trace: a line per commit that changes where the player stands
    double watchSeconds =
        0;                   // --watch: a line of engine figures every so many seconds of game time (0: none)
    int verbosity = 0;       // -v: +1 (debug lines too), -q: -1 (warnings and errors only)
    std::string recordPath;  // --record: the run written to this file as it goes
    std::string replayPath;  // --replay: a recording played back instead of a game
    int64_t untilFrame = -1;  // --until: the replay stops after this many frames (-1: all)
    bool force = false;       // --force: replay a recording of another version or other data
    std::string outPath;      // --out: where "report" writes its archive
    std::string command;      // "" (play), "check-data", "stats" or "report"
};

// Fills out, or returns an error message naming the bad flag or value. A long option takes
// its value as the next argument or after "=" (--frames=600).
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error);
std::string UsageText();

// Runs the program as main() would; returns the process exit code.
int RunProgram(const std::vector<std::string>& args);

}  // namespace hive
