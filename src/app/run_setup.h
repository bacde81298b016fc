#pragma once
// What a window run and a headless run set up alike before the first island: the engine's
// options (the save, the seed, the clock), the player's files beside the save, and the state
// report written after the last frame.
#include <string>

#include "app/command_line.h"
#include "platform/engine.h"

namespace hive {

class StateReport;

// The engine a run plays in: the save file, the seed, and the virtual or the real clock.
EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep);

// The player's files that live beside the save and outlive its wipes: the sound and vibration
// settings and the level reports. Opened once the engine exists, before the first island.
void OpenPlayerFiles(Engine& engine, const CommandLine& cl);
// The folder those files are in: the save file's.
std::string PlayerFolder(const CommandLine& cl);

// Writes the report where --state-json asked; false, saying why in the log, when it cannot.
bool WriteStateReport(const StateReport& report, const std::string& path);

}  // namespace hive
