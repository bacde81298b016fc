#include "platform/device/frame_pacer.h"

#include <cmath>

namespace hive {

void FramePacer::SetRefreshRate(double hz) {
    // Displays report 0 when they do not know; anything outside what a screen does is a bad report.
    _hz = std::isfinite(hz) && hz >= 20.0 && hz <= 500.0 ? hz : kDefaultHz;
}

void FramePacer::SwapTook(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return;
    // A running average over about ten frames: one slow swap (a window being moved) is not vsync.
    _swapAverage += (seconds - _swapAverage) * 0.1;
}

double FramePacer::WaitBeforeNextFrame(double now, bool idle, bool swapped) {
    const double interval = 1.0 / (idle ? kIdleHz : _hz);
    // A swap that waited for the display, a whole frame or more after the last one: the display
    // paces the loop, and the beat follows it. A long swap that comes sooner is no vsync (a
    // software GL copying the picture out): the clock holds the loop to the rate.
    if (!idle && swapped && vsyncPaces() && (_next < 0 || now >= _next + interval)) {
        _next = now;
        return 0;
    }
    if (_next < 0) _next = now;
    double due = _next + interval;
    // More than a frame late (a slow frame, a stop in a debugger): the pace starts again here.
    if (due < now - interval) due = now;
    // Coming back from idle, the next frame need not wait for the idle pace.
    if (!idle && due > now + interval) due = now + interval;
    _next = due;
    return due > now ? due - now : 0;
}

}  // namespace hive
