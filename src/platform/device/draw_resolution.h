#pragma once
// DrawResolution: how many device pixels the browser's canvas draws for each CSS pixel. A phone
// at a pixel ratio of 3 would fill nine pixels for every one its layout has; by default the game
// draws at most two, and fewer while frames run long (a slow phone, a crowded island), coming
// back up once they are quick again. Full resolution (the player's setting) draws every device
// pixel and never lowers.
//
// It only does arithmetic on the frame intervals it is given; the page resizes the canvas.
//   DrawResolution resolution;
//   if (resolution.Frame(intervalMs)) canvas.SetPixelRatio(resolution.Ratio(devicePixelRatio));
namespace hive {

class DrawResolution {
  public:
    static constexpr double kDefaultCap = 2.0;
    // Never below one device pixel per CSS pixel (or the device's own ratio, if it is less).
    static constexpr double kFloor = 1.0;
    // Frames are judged over windows of at least this long and this many frames.
    static constexpr double kWindowMs = 1000.0;
    static constexpr int kWindowFrames = 10;
    // A window averaging longer frames than this (under 30 a second) lowers the ratio a step...
    static constexpr double kSlowFrameMs = 1000.0 / 30.0;
    // ...and this many windows in a row of frames this quick raise it a step.
    static constexpr double kQuickFrameMs = 1000.0 / 50.0;
    static constexpr int kQuickWindows = 3;
    static constexpr double kStep = 0.8;
    // An interval this long is the page coming back from the background, not a slow frame.
    static constexpr double kPauseMs = 500.0;

    // The device pixels per CSS pixel to draw at, for a device of `devicePixelRatio` (nonsense
    // reads as 1).
    double Ratio(double devicePixelRatio) const;
    // The share of the capped ratio drawn now: 1 until frames have run long.
    double scale() const { return _scale; }

    bool full() const { return _full; }
    void SetFull(bool full);

    // One frame's interval (time since the previous frame started). True when the ratio to draw
    // at changed with it.
    bool Frame(double intervalMs);

  private:
    bool _full = false;
    double _scale = 1.0;
    double _windowMs = 0.0;
    int _windowFrames = 0;
    int _quickWindows = 0;
};

}  // namespace hive
