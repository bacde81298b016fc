#pragma once
#include "app/command_line.h"

namespace hive {

class SdlWindow;

// Opens the first island and runs it: in a window when one can be had, otherwise (saying
// so in one line) headless in virtual time. Returns the exit code.
int RunGame(const CommandLine& cl);

// Plays the first island in the window on the real clock until the window is closed (or
// for --frames frames), then commits the store. With --screenshot the last frame is
// written as a PNG before it is shown. Returns the exit code.
int RunWindow(const CommandLine& cl, SdlWindow& window);

}  // namespace hive
