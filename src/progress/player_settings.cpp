#include "progress/player_settings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace hive {

std::string FolderOf(const std::string& filePath) {
    // "/saves/a.dat" gives "/saves". "/a.dat" needs its own case, because cutting at 0 would give
    // an empty text, which Open takes as "no file".
    const size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return filePath.substr(0, slash);
}

void PlayerSettings::Open(const std::string& folder) {
    _path = folder.empty() ? std::string() : folder + "/" + kFileName;
    if (_path.empty()) return;
    std::ifstream in(_path);
    if (!in) return;  // a first run: nothing chosen yet
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) {
        Log::Warn(Str(_path, ": not a settings file; sound and vibration start on"));
        return;
    }
    if (auto it = doc.find("sound"); it != doc.end() && it->is_boolean()) _soundOn = it->get<bool>();
    if (auto it = doc.find("vibration"); it != doc.end() && it->is_boolean()) _vibrationOn = it->get<bool>();
    if (auto it = doc.find("fullResolution"); it != doc.end() && it->is_boolean())
        _fullResolution = it->get<bool>();
    if (auto it = doc.find("recording"); it != doc.end() && it->is_boolean()) _recordingOn = it->get<bool>();
}

void PlayerSettings::SetSoundOn(bool on) {
    if (on == _soundOn) return;
    _soundOn = on;
    Write();
    changed.Raise();
}

void PlayerSettings::SetVibrationOn(bool on) {
    if (on == _vibrationOn) return;
    _vibrationOn = on;
    Write();
    changed.Raise();
}

void PlayerSettings::SetFullResolution(bool on) {
    if (on == _fullResolution) return;
    _fullResolution = on;
    Write();
    changed.Raise();
}

void PlayerSettings::SetRecordingOn(bool on) {
    if (on == _recordingOn) return;
    _recordingOn = on;
    Write();
    changed.Raise();
}

void PlayerSettings::Write() {
    if (_path.empty()) return;
    const nlohmann::json doc = {{"sound", _soundOn},
                                {"vibration", _vibrationOn},
                                {"fullResolution", _fullResolution},
                                {"recording", _recordingOn}};
    // The folder may not exist yet on a first run.
    std::error_code ec;
    std::filesystem::create_directories(FolderOf(_path), ec);
    // Written aside and moved over, so a crash mid-write never leaves half a file.
    const std::string temp = _path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << doc.dump(2) << "\n";
        if (!out) {
            Log::Warn(Str(_path, ": cannot write the settings; they last until the game closes"));
            std::remove(temp.c_str());
            return;
        }
    }
    if (std::rename(temp.c_str(), _path.c_str()) != 0) {
        Log::Warn(Str(_path, ": cannot write the settings; they last until the game closes"));
        std::remove(temp.c_str());
    }
}

}  // namespace hive
