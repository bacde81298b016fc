#pragma once
// PlayerSettings: the player's own choices, sound on or off and vibration on or off. They are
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
    void SetSoundOn(bool on);
    void SetVibrationOn(bool on);

    // Raised after either setting changes.
    Event<> changed;

  private:
    void Write();

    std::string _path;
    bool _soundOn = true;
    bool _vibrationOn = true;
};

// The folder a save file lives in ("." for a bare file name).
std::string FolderOf(const std::string& filePath);

}  // namespace hive
