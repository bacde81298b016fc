#pragma once
// PlayerSettings: the player's own choices, sound on or off, vibration on or off and, where the
// screen offers a choice (the browser), drawing at full resolution or not, and whether the
// window and the browser record the session for a problem report ("recording"). They are
// not progress: the wipe at an island change and the reload button clear the store, and these
// must outlive both, so they live in a small file of their own ("settings.json", in the
// player's settings folder the program chooses), written whenever one changes. Without a
// folder (tests, headless runs, a run that cannot write) they last as long as the engine.
//
//   auto& settings = Engine::Current().Service<PlayerSettings>();
//   if (settings.soundOn()) source->Play();
#include <string>

#include "platform/engine.h"

namespace hive {

class PlayerSettings : public EngineService {
  public:
    static constexpr const char* kFileName = "settings.json";

    explicit PlayerSettings(Engine&) {}

    // Reads the file in `folder` if there is one; a file that is not ours is left as it
    // is, with one warning, and the defaults stand (both on).
    void Open(const std::string& folder);
    const std::string& path() const { return _path; }

    bool soundOn() const { return _soundOn; }
    bool vibrationOn() const { return _vibrationOn; }
    // Off: the screen may draw fewer pixels than it has (DrawResolution). Only a screen that
    // offers the choice reads it, and only then does the settings panel show it.
    bool fullResolution() const { return _fullResolution; }
    bool offersResolution() const { return _offersResolution; }
    void SetSoundOn(bool on);
    void SetVibrationOn(bool on);
    void SetFullResolution(bool on);
    void SetOffersResolution(bool offers) { _offersResolution = offers; }
    bool recordingOn() const { return _recordingOn; }
    void SetRecordingOn(bool on);

    // Raised after either setting changes.
    Event<> changed;

  private:
    void Write();

    std::string _path;
    bool _soundOn = true;
    bool _vibrationOn = true;
    bool _fullResolution = false;
    bool _offersResolution = false;
    bool _recordingOn = true;
};

// The folder a save file lives in ("." for a bare file name).
std::string FolderOf(const std::string& filePath);

}  // namespace hive
