#pragma once
// Recording a run (--record FILE, and the window's and the browser's recording of the current
// session by default) and what a replay checks a recording against. The format itself is the
// engine's: platform/replay/recording.h.
#include <memory>
#include <string>

#include "app/command_line.h"
#include "platform/engine.h"
#include "platform/replay/recording.h"

namespace hive {

// The file a window or a browser records its current session to, beside the save; the session
// before is kept beside it as kPreviousRecordingName, so a fault found at the start of a run
// still has the run that led to it.
constexpr const char* kRecentRecordingName = "recent.hirec";
constexpr const char* kPreviousRecordingName = "previous.hirec";
// A session recorded past this many frames of play (thirty minutes at 60 frames a second)
// stops growing its file: it is kept, and the recording ends there.
constexpr uint64_t kRecentRecordingFrames = 30ull * 60 * 60;

// What a recording starts with: this program's version, the data folder's hash, the seed, the
// screen and the store as they are now.
RecordingHeader MakeRecordingHeader(Engine& engine, uint64_t seed);
uint64_t SeedOf(const CommandLine& cl);

// Starts recording the engine's run to `path`; false (one error line) when the file cannot be
// written, and the run goes on unrecorded.
std::unique_ptr<RecordingWriter> StartRecording(Engine& engine, const CommandLine& cl,
                                                const std::string& path);

// The recording a window or browser run makes: --record's file, else the current session's
// file in the player's folder unless the player turned recording off (null then). The
// recording before is moved aside first.
std::unique_ptr<RecordingWriter> StartSessionRecording(Engine& engine, const CommandLine& cl,
                                                       const std::string& playerFolder);

// Ends a recording of a run that ended on its own, with the store it ended on.
void EndRecording(Engine& engine, std::unique_ptr<RecordingWriter>& recorder);

// Whether a recording may be played by this program: one line saying why not unless `force`.
bool RecordingFits(const RecordingHeader& header, const std::string& path, const std::string& dataDir,
                   bool force, std::string& error);

}  // namespace hive
