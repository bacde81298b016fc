#pragma once
#include "app/command_line.h"
#include "platform/engine.h"

namespace hive {

// A headless run: build index 0, the given number of frames, one summary line, and with
// --screenshot the last frame drawn offscreen at the screen's size and written as a PNG.
// With --state-json the state report is written after the last frame. Exit code 1 only when
// a screenshot or a state report was asked for and could not be written.
int RunHeadless(const CommandLine& cl);

// Draws the scene as the last frame left it into an offscreen target of the screen's size and
// writes it as a PNG; false, saying why in the log, when it cannot.
bool WriteScreenshot(Engine& engine, const std::string& path);

}  // namespace hive
