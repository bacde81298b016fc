#include "app/run_setup.h"

#include "app/commit_trace_store.h"
#include "app/state_report.h"
#include "level/halvex_manager.h"
#include "progress/player_settings.h"

namespace hive {

EngineOptions GameEngineOptions(const CommandLine& cl, bool fixedStep) {
    EngineOptions options;
    options.store = OpenSqliteStore(cl.savePath.empty() ? DefaultSavePath() : cl.savePath);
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

std::string PlayerFolder(const CommandLine& cl) {
    return FolderOf(cl.savePath.empty() ? DefaultSavePath() : cl.savePath);
}

void OpenPlayerFiles(Engine& engine, const CommandLine& cl) {
    const std::string folder = PlayerFolder(cl);
    engine.Service<PlayerSettings>().Open(folder);
    engine.Service<HalvexManager>().Open(folder);
}

bool WriteStateReport(const StateReport& report, const std::string& path) {
    std::string error;
    if (report.Write(path, error)) return true;
    Log::Error(error);
    return false;
}

}  // namespace hive
