#pragma once
#include "app/command_line.h"

namespace hive {

class SdlWindow;

// Plays the first island in the window on the real clock until the window is closed (or
// for --frames frames), then commits the store. With --screenshot the last frame is
// written as a PNG before it is shown. Returns the exit code.
int RunWindow(const CommandLine& cl, SdlWindow& window);

}  // namespace hive
