/*
 * Formats the lines a run prints about itself: one for a finished level report, and a periodic one
 * that PlayWatch builds from the engine's clock, services and player data. AfterFrame is meant to
 * be called once per stepped frame and prints at most one line per call.
 */
#include "app/play_report.h"

#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "platform/routine/routine_service.h"
#include "platform/tween/tween_service.h"
#include "progress/user_data.h"

namespace hive {

std::string LevelLine(const LevelReport& r) {
    char line[400];
    std::snprintf(line, sizeof line,
                  "level %d %s: %.1f s, finished at %.1f s, honey %d, keys %d, dearest %d (%s), zones %d, "
                  "connections %d, upgrades %d%s",
                  r.level, r.island.c_str(), r.seconds, r.finishedSeconds, r.honey, r.keys, r.dearestPrice,
                  r.dearestWhat.empty() ? "none" : r.dearestWhat.c_str(), r.zonesBought, r.connections,
                  r.upgrades, r.stuck ? ", stuck" : "");
    return line;
}

// The second field of statm is the resident size in pages, so 512 pages of 4096 bytes give
// 2097152.
int64_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

PlayWatch::PlayWatch(Engine& engine, double periodSeconds, std::ostream& out)
    : _engine(engine), _period(periodSeconds), _next(periodSeconds), _out(out) {}

void PlayWatch::AfterFrame() {
    if (_period <= 0 || _engine.time().unscaledTime() < _next) return;
    // Stepping from the due time, not from now, keeps lines from drifting: with period 10, a frame
    // at 10.02 s makes the next one due at 20. After a long frame, the following frames catch up
    // one line each.
    _next += _period;
    _out << Line() << std::endl;
}

std::string PlayWatch::Line() const {
    auto& tweens = _engine.Service<TweenService>();
    auto& routines = _engine.Service<RoutineService>();
    char line[300];
    std::snprintf(
        line, sizeof line,
        "watch %.0f s: level %d %s, honey %d, keys %d, rss %.1f MB, tweens %d, sequences %d, routines %d",
        _engine.time().unscaledTime(), UserData::Level, _engine.activeSceneName().c_str(), UserData::Honey,
        UserData::Keys, static_cast<double>(ResidentBytes()) / (1024.0 * 1024.0), tweens.tweenCount(),
        tweens.sequenceCount(), routines.runningCount());
    return line;
}

}  // namespace hive
