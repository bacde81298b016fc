#pragma once
#include "app/command_line.h"

namespace hive {

// Opens the first island and runs it: in a window when one can be had, otherwise
// headless in virtual time. Returns the exit code.
int RunGame(const CommandLine& cl);

// A headless run: build index 0, the given number of frames, one summary line.
int RunHeadless(const CommandLine& cl);

}  // namespace hive
