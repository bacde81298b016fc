#include "app/session_recording.h"

#include <cstdio>
#include <sstream>

#include "platform/camera/screen.h"
#include "platform/resources.h"
#include "progress/player_settings.h"

namespace hive {

namespace {
std::string Hex(uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}
}  // namespace

uint64_t SeedOf(const CommandLine& cl) {
    return cl.seed ? *cl.seed : EngineOptions{}.seed;
}

RecordingHeader MakeRecordingHeader(Engine& engine, uint64_t seed) {
    RecordingHeader header;
    header.programVersion = HIVE_VERSION;
    std::string error;
    header.dataHash = HashDataFolder(engine.resources().dataDir(), error);
    if (!error.empty()) Log::Warn(error);
    header.seed = seed;
    const Screen& screen = engine.Service<Screen>();
    header.width = screen.width();
    header.height = screen.height();
    const Time& time = engine.time();
    header.firstFrameSeconds = time.fixedStep() ? time.fixedStepSeconds() : 1.0f / 60.0f;
    header.fixedStep = time.fixedStep();
    header.storeOnDisk = !engine.store().InMemoryOnly();
    engine.store().ListEntries(header.save);
    header.saveHash = HashStoreEntries(header.save);
    return header;
}

std::unique_ptr<RecordingWriter> StartRecording(Engine& engine, const CommandLine& cl,
                                                const std::string& path) {
    auto writer = std::make_unique<RecordingWriter>();
    std::string error;
    if (!writer->Open(path, MakeRecordingHeader(engine, SeedOf(cl)), error)) {
        Log::Error(error + "; the game goes on unrecorded");
        return nullptr;
    }
    engine.SetRecorder(writer.get());
    return writer;
}

std::unique_ptr<RecordingWriter> StartSessionRecording(Engine& engine, const CommandLine& cl,
                                                       const std::string& playerFolder) {
    if (!cl.recordPath.empty()) return StartRecording(engine, cl, cl.recordPath);
    if (!engine.Service<PlayerSettings>().recordingOn() || playerFolder.empty()) return nullptr;
    const std::string recent = playerFolder + "/" + kRecentRecordingName;
    const std::string previous = playerFolder + "/" + kPreviousRecordingName;
    std::rename(recent.c_str(), previous.c_str());  // nothing to move on a first run
    auto writer = StartRecording(engine, cl, recent);
    if (writer) writer->SetFrameLimit(kRecentRecordingFrames);
    return writer;
}

void EndRecording(Engine& engine, std::unique_ptr<RecordingWriter>& recorder) {
    if (!recorder) return;
    engine.SetRecorder(nullptr);
    recorder->End(engine.store());
    recorder.reset();
}

bool RecordingFits(const RecordingHeader& header, const std::string& path, const std::string& dataDir,
                   bool force, std::string& error) {
    if (force) return true;
    if (header.programVersion != HIVE_VERSION) {
        error = path + " was recorded by hive-isles " + header.programVersion + ", this is " + HIVE_VERSION +
                " (--force plays it anyway)";
        return false;
    }
    std::string why;
    const uint64_t hash = HashDataFolder(dataDir, why);
    if (hash != header.dataHash) {
        error = path + " was recorded with other game data (data hash " + Hex(header.dataHash) + ", " +
                dataDir + " has " + Hex(hash) + "; --force plays it anyway)";
        return false;
    }
    return true;
}

}  // namespace hive
