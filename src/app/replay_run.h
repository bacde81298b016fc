#pragma once
#include "app/command_line.h"

namespace hive {

// --replay FILE: plays a recording back from its own save, seed and screen, handing the engine
// every recorded event before the frame that handled it and every frame the length it had.
// Headless (--headless, or without a display) as fast as the machine goes; otherwise in a
// window at the pace it was recorded. --until stops after that many frames; --state-json and
// --screenshot write the moment it stopped on. The store it ends on is compared with the one
// the recording ended on, when it ended on its own. A recording of another version or other
// data is refused in one line unless --force. Exit code 0 when it played and matched, 1 when
// the store ended otherwise or an output could not be written, 2 when it was refused.
int RunReplay(const CommandLine& cl);

}  // namespace hive
