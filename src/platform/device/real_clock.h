#pragma once
// The wall clock a window runs on: seconds since the previous frame. Headless runs and
// tests use the engine's fixed virtual step instead, so they repeat exactly.
#include <chrono>

namespace hive {

class RealClock {
  public:
    RealClock() : _last(std::chrono::steady_clock::now()), _start(_last) {}
    // Seconds since the previous call (or since construction).
    double Tick() {
        auto now = std::chrono::steady_clock::now();
        double dt = std::chrono::duration<double>(now - _last).count();
        _last = now;
        return dt;
    }
    double SecondsSinceStart() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
    }

  private:
    std::chrono::steady_clock::time_point _last, _start;
};

}  // namespace hive
