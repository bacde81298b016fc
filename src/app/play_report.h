#pragma once
// What a run says about itself as it plays: one line per level the autoplayer played, and with
// --watch a line of figures every so many seconds of game time. The balance report and the
// kill and soak scripts read these lines, so their shape is kept stable.
#include <cstdint>
#include <ostream>
#include <string>

#include "autoplay/autoplayer.h"
#include "platform/engine.h"

namespace hive {

// "level 1 island1: 564.0 s, finished at 490.2 s, honey 1548, keys 20, dearest 230 (connection),
//  zones 13, connections 34, upgrades 62"; a level that ran out of time ends in ", stuck".
std::string LevelLine(const LevelReport& report);

// The process's resident memory in bytes (0 where it cannot be read).
int64_t ResidentBytes();

// Prints a line of figures whenever another period of game time has passed.
class PlayWatch {
  public:
    PlayWatch(Engine& engine, double periodSeconds, std::ostream& out);
    void AfterFrame();
    std::string Line() const;

  private:
    Engine& _engine;
    double _period;
    double _next;
    std::ostream& _out;
};

}  // namespace hive
