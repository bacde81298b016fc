#pragma once
// A problem report: one archive a player sends and a developer replays. It holds the recordings
// of the current session and of the one before (recent.hirec, previous.hirec), the save with
// its journal, the settings, the level reports and a version.txt (program version, data
// folder hash, when the report was made). The archive is a plain tar that any system unpacks;
// then
//   hive-isles --replay recent.hirec --headless --state-json state.json
// plays the session to where it ended.
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/report_archive.h"
#include "platform/event.h"

namespace hive {

// The player's files a report holds: the recordings beside the save, the save with its
// journal, its level reports and the settings.
std::vector<std::string> ProblemReportFiles(const CommandLine& cl);

// Writes the archive to `path`; false (one error line) when it cannot.
bool WriteReportArchive(const std::string& path, const std::string& archive);

// The settings panel's "Report a problem" in a window: the report goes beside the save, and the
// button says so. Held for as long as the window runs.
Subscription AnswerReportButton(const CommandLine& cl, const std::string& dataDir);

// hive-isles report: writes BuildProblemReport to --out (default hive-isles-report.tar) and
// says where, with what to send. Returns the exit code.
int WriteProblemReport(const CommandLine& cl);

}  // namespace hive
