#pragma once
// FramePacer: the window loop's own pace. With vsync the buffer swap waits for the display and
// paces the loop by itself; without it (a virtual display, some drivers) the loop would draw as
// many frames as the machine can, and burn a core or two doing it. The pacer tells the swap that
// waits from the one that does not, and then keeps frames to the refresh rate (60 Hz unless the
// display says otherwise), or to kIdleHz while nothing on screen changes.
//
// It only does arithmetic on the times it is given; the loop does the waiting.
namespace hive {

class FramePacer {
  public:
    static constexpr double kDefaultHz = 60.0;
    // An island that stands still is looked at, not played: a few frames a second keep the clock
    // going, and input wakes the loop at once.
    static constexpr double kIdleHz = 10.0;

    explicit FramePacer(double refreshHz = kDefaultHz) { SetRefreshRate(refreshHz); }

    // The display's refresh rate; unknown (0), nonsense or out of reach values mean 60 Hz.
    void SetRefreshRate(double hz);
    double refreshRate() const { return _hz; }

    // How long the last buffer swap took. A swap that blocks for a good share of a frame may be
    // waiting for the display: the pacer then leaves the pace to it for as long as frames come
    // no faster than the refresh rate. Whatever the swap, there are never more frames than that.
    void SwapTook(double seconds);
    bool vsyncPaces() const { return _swapAverage >= kVsyncShare / _hz; }

    // Seconds to wait, at time `now` (seconds on any steady clock), before the next frame starts;
    // 0 when it is due already. idle: nothing on screen has changed for a while. swapped: the
    // frame ended in a buffer swap, which waits for the display where vsync works; a frame that
    // was not drawn, or shown without a swap, is paced by the clock whatever vsync does. A loop
    // that falls behind starts again from now rather than rushing frames to catch up.
    double WaitBeforeNextFrame(double now, bool idle, bool swapped = true);

  private:
    static constexpr double kVsyncShare = 0.25;  // of a frame, spent in the swap on average
    double _hz = kDefaultHz;
    double _swapAverage = 0;
    double _next = -1;  // when the next frame is due; below 0 before the first frame
};

}  // namespace hive
