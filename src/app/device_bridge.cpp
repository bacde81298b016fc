#include "app/device_bridge.h"

#include <cmath>

#include "platform/audio/audio_service.h"
#include "platform/camera/screen.h"
#include "platform/game_pause.h"
#include "platform/input/input.h"
#include "platform/replay/recording.h"

namespace hive {

void DeviceBridge::TouchDown(int fingerId, glm::vec2 px) {
    if (_swallowedFinger == fingerId) return;
    if (paused()) {
        // A tap on a game paused in the foreground goes on, and does nothing else.
        if (_focused && _swallowedFinger < 0) {
            _swallowedFinger = fingerId;
            PauseToggled();
        }
        return;
    }
    _engine.Service<Input>().TouchDown(fingerId, px, ReportTime());
}
void DeviceBridge::TouchMove(int fingerId, glm::vec2 px) {
    if (_swallowedFinger == fingerId || paused()) return;
    _engine.Service<Input>().TouchMove(fingerId, px, ReportTime());
}
void DeviceBridge::TouchUp(int fingerId, glm::vec2 px) {
    if (_swallowedFinger == fingerId) {
        _swallowedFinger = -1;
        return;
    }
    _engine.Service<Input>().TouchUp(fingerId, px, ReportTime());
}

double DeviceBridge::ReportTime() const {
    if (std::isfinite(_eventAt) && !_engine.time().fixedStep()) return _eventAt;
    return _engine.Service<Input>().ReportTime();
}

// What the window says is recorded as it comes, before the bridge decides what it means: a
// replay hands the bridge the same calls.
void DeviceBridge::FocusChanged(bool focused) {
    if (RecordingWriter* r = _engine.recorder()) r->Focus(focused);
    if (focused == _focused) return;  // two losses in a row must not save the paused scale
    const bool was = paused();
    _focused = focused;
    // Coming back finds the game paused, with its layer, until the player goes on.
    if (!focused && !_pausedByPlayer) {
        _pausedByPlayer = true;
        Log::Info("paused (a tap or Esc goes on)");
    }
    PauseChanged(was);
}

void DeviceBridge::PauseToggled() {
    if (RecordingWriter* r = _engine.recorder()) r->PauseToggled();
    const bool was = paused();
    // Away, the game only stays paused: it goes on once the player is back and asks.
    _pausedByPlayer = !_focused || !_pausedByPlayer;
    Log::Info(_pausedByPlayer ? "paused (a tap or Esc goes on)" : "going on");
    PauseChanged(was);
}

void DeviceBridge::PauseChanged(bool wasPaused) {
    _engine.Service<GamePause>().SetPaused(paused());
    if (paused() == wasPaused) return;
    Time& time = _engine.time();
    if (paused()) {
        _scaleBeforePause = time.timeScale();
        time.SetTimeScale(0.0f);
        _engine.Service<AudioService>().SetPaused(true);
        _engine.store().Commit();
    } else {
        time.SetTimeScale(_scaleBeforePause);
        _engine.Service<AudioService>().SetPaused(false);
    }
}

void DeviceBridge::QuitRequested() {
    if (RecordingWriter* r = _engine.recorder()) r->Quit();
    _quit = true;
}

void DeviceBridge::Resized(glm::ivec2 drawablePixels) {
    if (RecordingWriter* r = _engine.recorder()) r->Resized(drawablePixels.x, drawablePixels.y);
    _engine.Service<Screen>().SetSize(drawablePixels.x, drawablePixels.y);
}

}  // namespace hive
