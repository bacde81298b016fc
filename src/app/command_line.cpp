#include "app/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/data_check.h"
#include "app/data_dir.h"
#include "app/headless_run.h"
#include "app/problem_report.h"
#include "app/replay_run.h"
#include "app/run_setup.h"
#include "app/window_run.h"
#include "level/halvex_manager.h"
#include "platform/log.h"
#include "platform/store/key_value_store.h"

namespace hive {

namespace {
// Accepts text only if strtoll reads it to the end and the number lies from min to max; out is
// left alone otherwise. "12x" stops at the x and is refused. Empty text needs its own test, since
// strtoll would give 0 with end already at the terminator.
bool ParseInt(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but never clears it, so a stale error from an earlier call
    // would refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}
bool ParseU64(const std::string& text, uint64_t& out) {
    // strtoull accepts a minus sign and wraps the result, so "-1" would otherwise become the seed
    // 18446744073709551615.
    if (text.empty() || text[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    out = v;
    return true;
}
}  // namespace

std::string UsageText() {
    return "Usage: hive-isles [options]\n"
           "  or:  hive-isles check-data [--data DIR]\n"
           "  or:  hive-isles stats [--save PATH]   levels played and the time on each\n"
           "  or:  hive-isles report [--save PATH] [--out FILE]\n"
           "                      bundle the recent sessions' recordings, the save, the settings,\n"
           "                      the level reports and the version into one archive to send\n"
           "                      with a problem (default: hive-isles-report.tar here)\n"
           "\n"
           "  -h, --help          show this text\n"
           "  --version           show the version\n"
           "  -v, --verbose       say more: debug lines too\n"
           "  -q, --quiet         say only warnings and errors\n"
           "  --save PATH         the save file (default: $XDG_DATA_HOME/hive-isles/save.db;\n"
           "                      a headless run without it plays on a save in memory)\n"
           "  --data DIR          the game's data folder (scenes, prefabs, assets) to play or check\n"
           "  --seed N            a fixed seed for the random numbers\n"
           "  --headless          run without a window on a fixed 1/60 s step of game time,\n"
           "                      as fast as the machine allows (nothing waits for the clock:\n"
           "                      an hour of play takes seconds)\n"
           "  --frames N          stop after N frames (headless default without --autoplay: 600)\n"
           "  --screenshot FILE   write the last frame as a PNG\n"
           "  --size WxH          the screen in pixels (window: 540x960 points unless given;\n"
           "                      headless: 1080x1920)\n"
           "  --state-json FILE   after the last frame, write where the player stands as one JSON\n"
           "                      object: level, scene (build index), honey, keys, saved (whether\n"
           "                      the save file holds all of it), connections\n"
           "                      (pairs of node names in the order they were made), zones (name ->\n"
           "                      {state: locked|buyable|bought|cleared, pieces}), hives (name ->\n"
           "                      {level})\n"
           "  --autoplay          let the autoplayer play, with touches as a person would; one\n"
           "                      line per level (level, island, game time, honey, keys)\n"
           "  --levels N          levels the autoplayer plays in a row, moving on through the\n"
           "                      next-island button; the run ends once the last is finished\n"
           "                      and its honey held (default: 1 headless, no end in a window;\n"
           "                      with --frames it goes on until the frames are played)\n"
           "  --watch SECONDS     a line of figures every SECONDS of game time: honey, keys,\n"
           "                      resident memory, live tweens and routines\n"
           "  --record FILE       write the run to FILE as it goes: what a replay needs to\n"
           "                      end on the same state (a window records its session to\n"
           "                      recent.hirec beside the save unless the settings say no)\n"
           "  --replay FILE       play a recording back: headless as fast as the machine goes\n"
           "                      with --headless, else in the window at its own pace; it\n"
           "                      says whether the store ended as the recorded one did\n"
           "  --until FRAME       stop the replay after FRAME frames (with --screenshot: that\n"
           "                      moment as a PNG)\n"
           "  --force             replay a recording made by another version or other data\n"
           "A value may also follow its option after \"=\": --frames=600.\n"
           "\n"
           "Exit status: 0 done; 1 the data, the first island, a screenshot or a report failed, or\n"
           "another copy of the game plays on the save; 2 a bad command line; 3 the progress of\n"
           "the run did not reach its save (one line says why).\n"
           "\n"
           "Controls (the mouse is a finger):\n"
           "  drag from a hive to a node     buy a connection with honey\n"
           "  click                          tap: choose a node, press a button\n"
           "  drag elsewhere                 move the view\n"
           "  wheel, or Ctrl-drag or Shift-drag up and down\n"
           "                                 pinch: zoom in and out\n"
           "  Esc                            pause and go on\n"
           "  F11                            fullscreen and back\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine& out, std::string& error) {
    out = CommandLine{};
    for (size_t i = 0; i < args.size(); ++i) {
        // --name=value: the value comes with the name instead of after it.
        std::string a = args[i];
        std::optional<std::string> attached;
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            attached = a.substr(a.find('=') + 1);
            a.resize(a.find('='));
        }
        bool attachedUsed = false;
        auto value = [&](std::string& v) {
            if (attached) {
                v = *attached;
                attachedUsed = true;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else if (a == "--verbose" || a == "-v") {
            out.verbosity = 1;
        } else if (a == "--quiet" || a == "-q") {
            out.verbosity = -1;
        } else if (a == "--headless") {
            out.headless = true;
        } else if (a == "--autoplay") {
            out.autoplay = true;
        } else if (a == "--levels") {
            if (!value(v)) return false;
            long long n = 0;
            if (!ParseInt(v, 1, 100000, n)) {
                error = "--levels needs a whole number from 1 to 100000, not \"" + v + "\"";
                return false;
            }
            out.levels = static_cast<int>(n);
        } else if (a == "--watch") {
            if (!value(v)) return false;
            long long n = 0;
            if (!ParseInt(v, 1, 10000000, n)) {
                error = "--watch needs a whole number of seconds from 1 to 10000000, not \"" + v + "\"";
                return false;
            }
            out.watchSeconds = static_cast<double>(n);
        } else if (a == "--commit-trace") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--commit-trace needs a file path";
                return false;
            }
            out.commitTrace = v;
        } else if (a == "--save") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--save needs a file path";
                return false;
            }
            std::error_code ec;
            if (v.back() == '/' || std::filesystem::is_directory(v, ec)) {
                error = "--save needs a file path, not the folder \"" + v + "\"";
                return false;
            }
            out.savePath = v;
        } else if (a == "--data") {
            if (!value(v)) return false;
            std::error_code ec;
            if (v.empty() || !std::filesystem::is_directory(v, ec)) {
                error = "--data needs a data folder, not \"" + v + "\"";
                return false;
            }
            out.dataDir = v;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            uint64_t seed = 0;
            if (!ParseU64(v, seed)) {
                error = "--seed needs a whole number from 0 to 18446744073709551615, not \"" + v + "\"";
                return false;
            }
            out.seed = seed;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            long long n = 0;
            if (!ParseInt(v, 0, 100000000, n)) {
                error = "--frames needs a whole number from 0 to 100000000, not \"" + v + "\"";
                return false;
            }
            out.frames = static_cast<int>(n);
        } else if (a == "--screenshot") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--screenshot needs a file path";
                return false;
            }
            out.screenshot = v;
        } else if (a == "--state-json") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = "--state-json needs a file path";
                return false;
            }
            out.stateJson = v;
        } else if (a == "--size") {
            if (!value(v)) return false;
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), 16, 8192, w) ||
                !ParseInt(v.substr(x + 1), 16, 8192, h)) {
                error = "--size needs WIDTHxHEIGHT in pixels, each from 16 to 8192, not \"" + v + "\"";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (a == "--record" || a == "--replay" || a == "--out") {
            if (!value(v)) return false;
            if (v.empty()) {
                error = a + " needs a file path";
                return false;
            }
            (a == "--record" ? out.recordPath : a == "--replay" ? out.replayPath : out.outPath) = v;
        } else if (a == "--until") {
            if (!value(v)) return false;
            long long n = 0;
            if (!ParseInt(v, 0, 100000000, n)) {
                error = "--until needs a whole number of frames from 0 to 100000000, not \"" + v + "\"";
                return false;
            }
            out.untilFrame = n;
        } else if (a == "--force") {
            out.force = true;
        } else if ((a == "check-data" || a == "stats" || a == "report") && out.command.empty()) {
            out.command = a;
        } else {
            error = "unknown option \"" + a + "\"";
            return false;
        }
        if (attached && !attachedUsed) {
            error = a + " takes no value";
            return false;
        }
    }
    if (out.levels > 0 && !out.autoplay) {
        error = "--levels is for the autoplayer: add --autoplay";
        return false;
    }
    if (out.replayPath.empty() && (out.untilFrame >= 0 || out.force)) {
        error = std::string(out.force ? "--force" : "--until") + " is for a replay: add --replay FILE";
        return false;
    }
    if (!out.replayPath.empty()) {
        // A replay plays the recording's own inputs on a copy of its own save.
        const char* clash = out.autoplay              ? "--autoplay"
                            : !out.recordPath.empty() ? "--record"
                            : !out.savePath.empty()   ? "--save"
                            : out.seed                ? "--seed"
                            : out.width > 0           ? "--size"
                            : out.frames >= 0         ? "--frames (use --until)"
                                                      : nullptr;
        if (clash) {
            error = std::string(clash) + " does not go with --replay: the recording says what to play";
            return false;
        }
    }
    if (!out.outPath.empty() && out.command != "report") {
        error = "--out is for \"hive-isles report\"";
        return false;
    }
    return true;
}

int RunProgram(const std::vector<std::string>& args) {
    CommandLine cl;
    std::string error;
    if (!ParseCommandLine(args, cl, error)) {
        Log::Error(error + " (usage: hive-isles --help)");
        return 2;
    }
    if (cl.verbosity > 0) Log::SetLevel(LogLevel::Debug);
    if (cl.verbosity < 0) Log::SetLevel(LogLevel::Warning);
    if (cl.help) {
        std::cout << UsageText();
        return 0;
    }
    if (cl.version) {
        std::cout << "hive-isles " << HIVE_VERSION << "\n";
        return 0;
    }
    if (cl.command == "report") return WriteProblemReport(cl);
    if (cl.command == "stats") {
        // The level reports the game's own kit wrote for this save.
        std::string why;
        const std::string save = cl.savePath.empty() ? DefaultSavePath() : cl.savePath;
        if (PrintLevelStats(HalvexManager::ReportsPathFor(save), std::cout, why)) return 0;
        Log::Error(why);
        return 1;
    }
    if (cl.dataDir.empty()) {
        cl.dataDir = FindDataDir(error);
        if (cl.dataDir.empty()) {
            Log::Error(error);
            return 1;
        }
    }
    Log::Debug("data from " + cl.dataDir);
    if (cl.command == "check-data") return RunDataCheck(cl.dataDir);
    // The game plays only data that the data check passes: its very rules, before the first island.
    try {
        std::vector<std::string> unused;
        const std::vector<std::string> faults = DataCheck::Run(cl.dataDir, &unused);
        if (!faults.empty()) {
            Log::Error("the game's data in " + cl.dataDir + " cannot be played: " + faults.front() +
                       (faults.size() > 1
                            ? Str(" (and ", faults.size() - 1, " more: hive-isles check-data --data ",
                                  cl.dataDir, " lists them)")
                            : std::string()));
            return 1;
        }
        // Said only when the data plays: refused data gets its one line and nothing else.
        for (const std::string& u : unused) Log::Warn(u + " (played anyway; check-data refuses it)");
    } catch (const std::bad_alloc&) {
        Log::Error("the game's data in " + cl.dataDir +
                   " cannot be played: there is not enough memory to load it");
        return 1;
    }
    try {
        return cl.replayPath.empty() ? RunGame(cl) : RunReplay(cl);
    } catch (const std::bad_alloc&) {
        // An island whose data asks for more than the machine has: said in one line, not an abort.
        Log::Error("the game ran out of memory (the data in " + cl.dataDir +
                   " asks for more than this machine has)");
        return 1;
    }
}

}  // namespace hive
