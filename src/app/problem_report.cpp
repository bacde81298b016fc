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

namespace {
void Octal(char* field, size_t width, uint64_t value) {
    // width - 1 digits and a terminating zero, as every tar reads them.
    std::snprintf(field, width, "%0*llo", static_cast<int>(width - 1),
                  static_cast<unsigned long long>(value));
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}
}  // namespace

bool TarWriter::Add(const std::string& name, const std::string& contents, int64_t modifiedSeconds) {
    if (name.empty() || name.size() >= 100) return false;
    char header[512] = {};
    std::memcpy(header, name.data(), name.size());
    Octal(header + 100, 8, 0644);              // mode
    Octal(header + 108, 8, 0);                 // owner
    Octal(header + 116, 8, 0);                 // group
    Octal(header + 124, 12, contents.size());  // size
    Octal(header + 136, 12, static_cast<uint64_t>(modifiedSeconds < 0 ? 0 : modifiedSeconds));
    std::memset(header + 148, ' ', 8);      // the checksum counts itself as spaces
    header[156] = '0';                      // a regular file
    std::memcpy(header + 257, "ustar", 6);  // "ustar" and its zero
    std::memcpy(header + 263, "00", 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::snprintf(header + 148, 8, "%06o", sum);  // six digits, a zero, and the space stays
    _bytes.append(header, 512);
    _bytes += contents;
    _bytes.append((512 - contents.size() % 512) % 512, '\0');
    return true;
}

std::string TarWriter::Finish() const {
    return _bytes + std::string(1024, '\0');
}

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

std::string BuildProblemReport(const std::vector<std::string>& paths, const std::string& dataDir) {
    TarWriter tar;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    std::string contents;
    for (const std::string& path : paths)
        if (ReadFile(path, contents)) tar.Add(path.substr(path.find_last_of('/') + 1), contents, now);
    std::string why;
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(dataDir.empty() ? 0 : HashDataFolder(dataDir, why)));
    char when[32] = "";
    const std::time_t t = static_cast<std::time_t>(now);
    if (std::tm* utc = std::gmtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", utc);
    tar.Add("version.txt",
            std::string("hive-isles ") + HIVE_VERSION + "\ndata " + hash + "\nreported " + when +
                "\nreplay: hive-isles --replay " + kRecentRecordingName +
                " --headless --state-json state.json\n",
            now);
    return tar.Finish();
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
