#include "app/problem_report.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/data_dir.h"
#include "app/run_setup.h"
#include "app/session_recording.h"
#include "level/halvex_manager.h"
#include "platform/log.h"
#include "platform/replay/recording.h"
#include "progress/player_settings.h"
#include "ui/ui_settings_panel.h"

namespace hive {

std::vector<std::string> ProblemReportFiles(const CommandLine& cl) {
    CommandLine window = cl;
    window.headless = false;  // the player's own save, as the window plays it
    const std::string save = SaveFileOf(window);
    const std::string folder = FolderOf(save);
    std::vector<std::string> files = {folder + "/" + kRecentRecordingName,
                                      folder + "/" + kPreviousRecordingName, save, save + "-wal",
                                      HalvexManager::ReportsPathFor(save)};
    if (!SettingsFolder().empty()) files.push_back(SettingsFolder() + "/" + PlayerSettings::kFileName);
    return files;
}

bool WriteReportArchive(const std::string& path, const std::string& archive) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    file.close();
    if (file) return true;
    Log::Error("cannot write the report " + path);
    return false;
}

Subscription AnswerReportButton(const CommandLine& cl, const std::string& dataDir) {
    return UISettingsPanel::ReportAsked.Subscribe([cl, dataDir] {
        CommandLine window = cl;
        window.headless = false;
        const std::string path = FolderOf(SaveFileOf(window)) + "/hive-isles-report.tar";
        if (WriteReportArchive(path, BuildProblemReport(ProblemReportFiles(cl), dataDir))) {
            Log::Info("a problem report is in " + path + ": send it with a few words on what went wrong");
            UISettingsPanel::reportDone = "Report saved beside the save";
        } else {
            UISettingsPanel::reportDone = "The report could not be written";
        }
    });
}

int WriteProblemReport(const CommandLine& cl) {
    std::string dataDir = cl.dataDir, error;
    if (dataDir.empty()) dataDir = FindDataDir(error);
    const std::string archive = BuildProblemReport(ProblemReportFiles(cl), dataDir);
    const std::string out = cl.outPath.empty() ? "hive-isles-report.tar" : cl.outPath;
    if (!WriteReportArchive(out, archive)) return 1;
    std::cout << "hive-isles: the report is " << out << " (" << archive.size() / 1024
              << " KiB); send it with a few words on what went wrong\n";
    return 0;
}

}  // namespace hive
