#pragma once
// The state report of a run (--state-json FILE): after the last frame, one JSON object that
// says where the player stands, for tools and tests that drive the program from outside:
//   {"level": 2, "scene": 1, "honey": 830, "keys": 3, "saved": true,
//    "connections": [["Beehive_1", "FlowerZone_1"], ...],          in the order they were made
//    "zones": {"FlowerZone_1": {"state": "cleared", "pieces": 0}, ...},
//    "hives": {"Beehive_1": {"level": 2}, ...}}
// A zone is "locked" while a neighbour is still a flower zone, "buyable" once none is,
// "bought", or "cleared"; "pieces" is the count left (for a cleared zone as stored, which the
// last bee's load may have taken below 0).
// "saved" says whether the save file holds all of it (false while commits fail, and for a run
// that keeps its save in memory); written after the run's last commit.
// Every beehive of the island is listed, hidden ones and those of cleared zones included.
#include <map>
#include <string>

#include "platform/engine.h"

namespace hive {

class StateReport {
  public:
    // Listens from now on for zones cleared in play or in the replay; a cleared zone leaves no
    // flower zone behind to ask.
    explicit StateReport(Engine& engine);

    std::string Json() const;
    // False, with the reason, when the file cannot be written.
    bool Write(const std::string& path, std::string& error) const;

  private:
    Engine& _engine;
    std::map<std::string, int> _cleared;  // zone name -> pieces left when it was cleared
    Subscription _zoneDestroyed;
    Subscription _sceneUnloaded;
};

}  // namespace hive
