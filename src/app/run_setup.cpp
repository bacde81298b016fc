#include "app/run_setup.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/commit_trace_store.h"
#include "app/state_report.h"
#include "level/halvex_manager.h"
#include "platform/store/key_value_store.h"
#include "progress/player_settings.h"

namespace hive {

namespace fs = std::filesystem;

namespace {

// Earlier versions kept the settings and one report file for every save beside the default
// save. They move to their new places once, the first time these are missing.
void MoveFormerFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (to.empty() || fs::exists(to, ec) || !fs::is_regular_file(from, ec)) return;
    fs::create_directories(fs::path(to).parent_path(), ec);
    fs::rename(from, to, ec);
    if (ec) fs::copy_file(from, to, ec);
    if (!ec) Log::Info(Str("moved ", from, " to ", to));
}

}  // namespace

std::string SaveFileOf(const CommandLine& cl) {
    if (!cl.savePath.empty()) return cl.savePath;
    return cl.headless ? std::string() : DefaultSavePath();
}

EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep, std::string* refused) {
    EngineOptions options;
    const std::string save = SaveFileOf(cl);
    if (save.empty()) {
        Log::Debug("a save of its own in memory for this headless run (--save FILE keeps one)");
        options.store = MakeMemoryStore();
    } else {
        options.store = OpenSqliteStore(save, StoreJournal::Wal, refused);
        if (!options.store) return options;
    }
    if (!cl.commitTrace.empty()) {
        std::string error;
        if (auto traced = CommitTraceStore::Wrap(options.store, cl.commitTrace, error))
            options.store = std::move(traced);
        else
            Log::Error(error);
    }
    if (!cl.dataDir.empty()) options.dataDir = cl.dataDir;
    if (cl.seed) options.seed = *cl.seed;
    options.fixedStep = fixedStep;
    return options;
}

std::string SettingsFolder() {
    // The XDG rules say a relative XDG_CONFIG_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/hive-isles";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/hive-isles";
    return "";
}

void OpenPlayerFiles(Engine& engine, const CommandLine& cl) {
    const std::string save = SaveFileOf(cl);
    if (save.empty()) return;  // a tool's run in memory leaves no trace
    const std::string reports = HalvexManager::ReportsPathFor(save);
    if (save == DefaultSavePath()) MoveFormerFile(FolderOf(save) + "/analytics.jsonl", reports);
    engine.Service<HalvexManager>().Open(reports);
    if (cl.headless) return;
    const std::string settings = SettingsFolder();
    if (settings.empty()) return;
    MoveFormerFile(FolderOf(DefaultSavePath()) + "/" + PlayerSettings::kFileName,
                   settings + "/" + PlayerSettings::kFileName);
    engine.Service<PlayerSettings>().Open(settings);
}

bool SaveAtExit(Engine& engine, const CommandLine& cl) {
    KeyValueStore& store = engine.store();
    if (store.CommitAtExit(kExitSaveSeconds)) return true;
    const std::string save = SaveFileOf(cl);
    if (save.empty()) return true;
    const std::string why = store.NotSavingReason();
    Log::Error("progress was not saved to " + save + ": " +
               (why.empty() ? "the save file cannot be written" : why));
    return false;
}

bool WriteStateReport(const StateReport& report, const std::string& path) {
    std::string error;
    if (report.Write(path, error)) return true;
    Log::Error(error);
    return false;
}

}  // namespace hive
