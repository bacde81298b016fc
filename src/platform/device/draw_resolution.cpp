#include "platform/device/draw_resolution.h"

#include <algorithm>
#include <cmath>

namespace hive {

double DrawResolution::Ratio(double devicePixelRatio) const {
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0.0) devicePixelRatio = 1.0;
    if (_full) return devicePixelRatio;
    const double capped = std::min(devicePixelRatio, kDefaultCap);
    return std::max(std::min(devicePixelRatio, kFloor), capped * _scale);
}

void DrawResolution::SetFull(bool full) {
    _full = full;
    _scale = 1.0;
    _windowMs = 0.0;
    _windowFrames = 0;
    _quickWindows = 0;
}

bool DrawResolution::Frame(double intervalMs) {
    if (_full || !std::isfinite(intervalMs) || intervalMs < 0.0) return false;
    if (intervalMs >= kPauseMs) {
        // The window restarts after a pause: what came before says nothing of the frames now.
        _windowMs = 0.0;
        _windowFrames = 0;
        return false;
    }
    _windowMs += intervalMs;
    if (++_windowFrames < kWindowFrames || _windowMs < kWindowMs) return false;
    const double average = _windowMs / _windowFrames;
    _windowMs = 0.0;
    _windowFrames = 0;
    // The lowest scale worth drawing at: below it every device sits at its floor anyway.
    const double lowest = kFloor / kDefaultCap;
    const double before = _scale;
    if (average > kSlowFrameMs) {
        _quickWindows = 0;
        _scale = std::max(lowest, _scale * kStep);
    } else if (average < kQuickFrameMs) {
        if (++_quickWindows >= kQuickWindows) {
            _quickWindows = 0;
            _scale = std::min(1.0, _scale / kStep);
        }
    } else {
        _quickWindows = 0;
    }
    return _scale != before;
}

}  // namespace hive
