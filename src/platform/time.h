#pragma once
// Frame time. In a window the clock is real; in tests and headless runs every frame
// advances by a fixed virtual step, so runs repeat exactly.
#include <cstdint>

namespace hive {

class Time {
  public:
    float deltaTime() const { return _deltaTime; }  // scaled
    float unscaledDeltaTime() const { return _unscaledDeltaTime; }
    double time() const { return _time; }  // scaled, since start
    double unscaledTime() const { return _unscaledTime; }
    float timeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    uint64_t frameCount() const { return _frameCount; }

    bool fixedStep() const { return _fixedStep; }
    float fixedStepSeconds() const { return _step; }
    void UseFixedStep(float seconds) {
        _fixedStep = true;
        _step = seconds;
    }
    void UseRealClock() { _fixedStep = false; }

    // Called by the engine once per frame; realSeconds is ignored on a fixed step.
    void Advance(float realSeconds) {
        float real = _fixedStep ? _step : realSeconds;
        if (real < 0) real = 0;
        if (real > 0.25f) real = 0.25f;  // a stalled window must not teleport everything
        _unscaledDeltaTime = real;
        _deltaTime = real * _timeScale;
        _unscaledTime += real;
        _time += _deltaTime;
        ++_frameCount;
    }

  private:
    float _deltaTime = 0;
    float _unscaledDeltaTime = 0;
    double _time = 0;
    double _unscaledTime = 0;
    float _timeScale = 1;
    uint64_t _frameCount = 0;
    bool _fixedStep = true;
    float _step = 1.0f / 60.0f;
};

}  // namespace hive
