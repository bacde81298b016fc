#pragma once
// HalvexManager: the publisher's services kit as this game ships it, a local one. It takes the
// calls the game makes, a level started, its last zone cleared and the level left for the next
// island, and appends each as one JSON line to the save's own report file ("save.db" keeps its
// reports in "save.db.levels.jsonl" beside it):
//
//   {"event":"level_start","time":"2026-12-23T21:04:05Z","level":2,"sessions":7,"seconds":0}
//   {"event":"level_cleared","time":"2026-12-23T21:17:02Z","level":2,"sessions":7,"seconds":777.0}
//   {"event":"level_end","time":"2026-12-23T21:19:40Z","level":2,"sessions":7,"seconds":935.2}
//
// "seconds" is the play time on the level since its start was reported. A run that closes in
// the middle of a level writes a "level_leave" line with the time played so far, so that
// `hive-isles stats` can add up the time spent on each level over every run. Nothing leaves
// the machine. Without a folder (tests) the lines are only kept in memory.
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace hive {

class HalvexManager : public EngineService {
  public:
    // The file a save's level reports go to.
    static std::string ReportsPathFor(const std::string& savePath) { return savePath + ".levels.jsonl"; }

    explicit HalvexManager(Engine& engine) : _engine(engine) {}
    ~HalvexManager() override;

    void OnFrame(FramePhase phase) override;
    // The report file lines are appended to from now on ("" keeps them in memory only).
    void Open(const std::string& path);
    const std::string& path() const { return _path; }

    void OnGameStarted(int level);
    void OnGameFinished(bool levelComplete, float score);
    // The island's last zone was cleared in play (not when a save replays it).
    void OnLevelCleared();

    // Every line written in this run, oldest first.
    const std::vector<std::string>& lines() const { return _lines; }
    // Forgets them (the file keeps them): for a process that plays island after island for
    // hours, such as a fuzz target.
    void ForgetLines() { _lines.clear(); }

  private:
    void Append(const char* event, double seconds);
    double PlayedSeconds() const;

    Engine& _engine;
    std::string _path;
    std::vector<std::string> _lines;
    bool _onLevel = false;
    int _level = 0;
    double _startedAt = 0;
    double _now = 0;
    bool _warned = false;
};

// `hive-isles stats`: the levels in a kit file with their starts, whether they were finished
// (their last zone cleared) and the time played on them, as a table. Lines that are not the kit's are skipped
// and counted. Returns false when the file cannot be read.
bool PrintLevelStats(const std::string& path, std::ostream& out, std::string& error);

}  // namespace hive
