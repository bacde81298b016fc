#pragma once
// GamePause: whether the game stands paused (the player's Esc, a lost focus), for what shows it.
// The window's bridge sets it as it stops and restarts time; the game only reads it, and its
// pause layer dims the map while it is set.
//
//   if (Engine::Current().Service<GamePause>().paused()) ...
#include "platform/engine.h"

namespace hive {

class GamePause : public EngineService {
  public:
    explicit GamePause(Engine&) {}
    bool paused() const { return _paused; }
    void SetPaused(bool paused) { _paused = paused; }

  private:
    bool _paused = false;
};

}  // namespace hive
