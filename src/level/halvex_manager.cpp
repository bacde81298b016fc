#include "level/halvex_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "progress/user_data.h"

namespace hive {

namespace {
// A time with a four-digit year takes 20 characters, well within the buffer. gmtime_r fills the
// local struct rather than a shared one.
std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}
}  // namespace

HalvexManager::~HalvexManager() {
    // The run closes in the middle of a level: what was played so far still counts.
    if (_onLevel) Append("level_leave", PlayedSeconds());
}

void HalvexManager::Open(const std::string& path) {
    _path = path;
}

void HalvexManager::OnFrame(FramePhase) {
    // Played time runs up to this copy, so a start and a finish with no frame between them give 0
    // seconds.
    _now = _engine.time().unscaledTime();
}

double HalvexManager::PlayedSeconds() const {
    // Play time is the game's own clock without its time scale: a paused game (focus lost)
    // still runs it, but a closed one does not. The clock is read at each frame, so that the
    // engine's going away (this kit goes with it) needs nothing of the engine.
    return std::max(0.0, _now - _startedAt);
}

void HalvexManager::OnGameStarted(int level) {
    // A start without the end of the level before (the program restarted, a replay) leaves the
    // earlier level as it was.
    if (_onLevel && level != _level) Append("level_leave", PlayedSeconds());
    _onLevel = true;
    _level = level;
    _startedAt = _now = _engine.time().unscaledTime();
    Append("level_start", 0.0);
}

void HalvexManager::OnGameFinished(bool levelComplete, float) {
    // A finish without a start takes the level from the user data and starts the clock now, so its
    // line reads 0 seconds.
    if (!_onLevel) {
        _level = UserData::Level;
        _startedAt = _now = _engine.time().unscaledTime();
    }
    Append(levelComplete ? "level_end" : "level_leave", PlayedSeconds());
    // Cleared after the line is written, so the destructor adds no leave line for a level that has
    // ended.
    _onLevel = false;
}

void HalvexManager::OnLevelCleared() {
    // Time keeps counting until the player moves on: the clearing is a mark, not an end.
    if (!_onLevel) _level = UserData::Level;
    Append("level_cleared", _onLevel ? PlayedSeconds() : 0.0);
}

void HalvexManager::Append(const char* event, double seconds) {
    // Seconds are rounded to a tenth: 935.24 becomes 9352.4, then 9352, then 935.2.
    const nlohmann::json line = {{"event", event},
                                 {"time", UtcNow()},
                                 {"level", _level},
                                 {"sessions", UserData::Sessions},
                                 {"seconds", std::round(seconds * 10.0) / 10.0}};
    _lines.push_back(line.dump());
    if (_path.empty()) return;
    // Opened in append mode for one line and closed on return, so earlier runs are kept and no
    // line waits in a buffer for the next.
    std::ofstream out(_path, std::ios::app);
    out << _lines.back() << "\n";
    // One warning per run, though later lines still try the file.
    if (!out && !_warned) {
        _warned = true;
        Log::Warn(Str(_path, ": cannot write the level reports; the game goes on without them"));
    }
}

bool PrintLevelStats(const std::string& path, std::ostream& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "no level reports at " + path + " (they are written as you play)";
        return false;
    }
    struct Level {
        int starts = 0;
        bool finished = false;
        double seconds = 0;
    };
    std::map<int, Level> levels;
    int skipped = 0;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty()) continue;
        const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
        const bool ok = line.is_object() && line.contains("event") && line["event"].is_string() &&
                        line.contains("level") && line["level"].is_number_integer() &&
                        line.contains("seconds") && line["seconds"].is_number();
        if (!ok) {
            ++skipped;
            continue;
        }
        const long long number = line["level"].get<long long>();
        const double seconds = line["seconds"].get<double>();
        if (number < 1 || number > 1000000 || !std::isfinite(seconds) || seconds < 0 || seconds > 1e9) {
            ++skipped;
            continue;
        }
        Level& level = levels[static_cast<int>(number)];
        const std::string event = line["event"].get<std::string>();
        if (event == "level_start") {
            ++level.starts;
        } else if (event == "level_cleared") {
            level.finished = true;  // its time is counted by the end or the leave that follows
        } else if (event == "level_end") {
            // Reports from before the clearing was written: moving on needs the last zone cleared.
            level.finished = true;
            level.seconds += seconds;
        } else if (event == "level_leave") {
            level.seconds += seconds;
        } else {
            ++skipped;
        }
    }
    out << "level  starts  finished  play time\n";
    double total = 0;
    for (const auto& [number, level] : levels) {
        const long long whole = static_cast<long long>(level.seconds + 0.5);
        std::ostringstream time;
        time << whole / 3600 << "h " << std::setw(2) << std::setfill('0') << (whole / 60) % 60 << "m "
             << std::setw(2) << whole % 60 << "s";
        out << std::left << std::setw(7) << number << std::setw(8) << level.starts << std::setw(10)
            << (level.finished ? "yes" : "no") << time.str() << "\n";
        total += level.seconds;
    }
    if (levels.empty())
        out << "(no levels played yet)\n";
    else
        out << "total play time: " << static_cast<long long>(total + 0.5) << " s\n";
    if (skipped) out << skipped << " line" << (skipped == 1 ? "" : "s") << " not from the game skipped\n";
    return true;
}

}  // namespace hive
