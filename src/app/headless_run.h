#pragma once
#include "app/command_line.h"
#include "platform/engine.h"

namespace hive {

// A headless run: build index 0, the given number of frames, one summary line, and with
// --screenshot the last frame drawn offscreen at the screen's size and written as a PNG.
// With --state-json the state report is written after the last frame. Exit code 1 only when
// a screenshot or a state report was asked for and could not be written.
int RunHeadless(const CommandLine& cl);

class StateReport;
// Writes the report where --state-json asked; false, saying why in the log, when it cannot.
bool WriteStateReport(const StateReport& report, const std::string& path);

// The engine a run plays in: the save file, the seed, and the virtual or the real clock.
EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep);

// The player's files that live beside the save and outlive its wipes: the sound and vibration
// settings and the level reports. Opened once the engine exists, before the first island.
void OpenPlayerFiles(Engine& engine, const CommandLine& cl);
// The folder those files are in: the save file's.
std::string PlayerFolder(const CommandLine& cl);

}  // namespace hive
