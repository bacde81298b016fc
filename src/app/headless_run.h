#pragma once
#include "app/command_line.h"
#include "platform/engine.h"

namespace hive {

// A headless run: build index 0, the given number of frames, one summary line, and with
// --screenshot the last frame drawn offscreen at the screen's size and written as a PNG.
// Exit code 1 only when a screenshot was asked for and none could be made.
int RunHeadless(const CommandLine& cl);

// The engine a run plays in: the save file, the seed, and the virtual or the real clock.
EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep);

}  // namespace hive
