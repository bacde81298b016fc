#pragma once
// What a window run and a headless run set up alike before the first island: the engine's
// options (the save, the seed, the clock), the player's files, and the state report written
// after the last frame.
//
// The player's files are the player's: a window run plays on the save (--save, or
// $XDG_DATA_HOME/hive-isles/save.db) and keeps the sound and vibration choices in
// $XDG_CONFIG_HOME/hive-isles/settings.json. A headless run is a tool's run: without --save it
// plays on a save of its own in memory, and it never reads or writes the settings. A save's
// level reports sit beside it, in a file named after it.
#include <string>

#include "app/command_line.h"
#include "platform/engine.h"

namespace hive {

class StateReport;

// The engine a run plays in: the save, the seed, and the virtual or the real clock.
// One game per save: when another copy of the game plays on the save, `refused` (when given)
// says so and the options hold no store; the run must not start.
EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep, std::string* refused = nullptr);

// Exit status of a run whose progress did not reach its save.
inline constexpr int kExitNotSaved = 3;
// How long the last commit keeps trying (a lock held by another program, a full disk) before
// the run gives up on it.
inline constexpr double kExitSaveSeconds = 5.0;
// The last commit of a run. False, after one line saying that progress was not saved and why,
// when the save file does not hold what the run played; a run without a save file (a headless
// one in memory) has nothing to lose.
bool SaveAtExit(Engine& engine, const CommandLine& cl);

// The save file the run plays on; "" for a headless run without --save (a save in memory).
std::string SaveFileOf(const CommandLine& cl);

// The folder of the player's settings: $XDG_CONFIG_HOME/hive-isles, or ~/.config/hive-isles
// ("" when neither says where).
std::string SettingsFolder();

// Opens the files that outlive the save's wipes: the level reports of the run's save, and in a
// window the player's settings. Called once the engine exists, before the first island.
void OpenPlayerFiles(Engine& engine, const CommandLine& cl);

// Writes the report where --state-json asked; false, saying why in the log, when it cannot.
bool WriteStateReport(const StateReport& report, const std::string& path);

}  // namespace hive
