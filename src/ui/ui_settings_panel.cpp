#include "ui/ui_settings_panel.h"

#include "platform/audio/audio_service.h"
#include "progress/player_settings.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UISettingsPanel);

namespace {
PlayerSettings& Settings() {
    return Engine::Current().Service<PlayerSettings>();
}
}  // namespace

void UISettingsPanel::OnEnable() {
    if (Button* b = _openButton.get()) _open = b->onClick.Subscribe([this] { Open(); });
    if (Button* b = _closeButton.get()) _close = b->onClick.Subscribe([this] { Close(); });
    if (Button* b = _soundButton.get()) _sound = b->onClick.Subscribe([this] { ToggleSound(); });
    if (Button* b = _vibrationButton.get()) _vibration = b->onClick.Subscribe([this] { ToggleVibration(); });
    if (Button* b = _resolutionButton.get())
        _resolution = b->onClick.Subscribe([this] { ToggleResolution(); });
    if (Button* b = _reportButton.get()) _report = b->onClick.Subscribe([this] { ReportProblem(); });
    _changed = Settings().changed.Subscribe([this] { Show(); });
    Show();
}

void UISettingsPanel::OnDisable() {
    _open.Reset();
    _close.Reset();
    _sound.Reset();
    _vibration.Reset();
    _resolution.Reset();
    _report.Reset();
    _changed.Reset();
}

void UISettingsPanel::Open() {
    if (GameObject* panel = _panel.get()) panel->SetActive(true);
}

void UISettingsPanel::Close() {
    if (GameObject* panel = _panel.get()) panel->SetActive(false);
}

void UISettingsPanel::ToggleSound() {
    // Only the setting is written; the label and colour follow when the changed event runs Show.
    Settings().SetSoundOn(!Settings().soundOn());
}
void UISettingsPanel::ToggleVibration() {
    Settings().SetVibrationOn(!Settings().vibrationOn());
}

void UISettingsPanel::ToggleResolution() {
    Settings().SetFullResolution(!Settings().fullResolution());
}

void UISettingsPanel::ReportProblem() {
    reportDone.clear();
    ReportAsked.Raise();
    if (Text* t = _reportLabel.get()) t->SetText(reportDone.empty() ? "No report here" : reportDone);
}

void UISettingsPanel::Show() {
    const PlayerSettings& settings = Settings();
    Engine::Current().Service<AudioService>().SetMuted(!settings.soundOn());
    if (Text* t = _soundLabel.get()) t->SetText(settings.soundOn() ? "Sound: on" : "Sound: off");
    if (Text* t = _vibrationLabel.get())
        t->SetText(settings.vibrationOn() ? "Vibration: on" : "Vibration: off");
    if (Button* b = _soundButton.get())
        if (auto* image = b->GetComponent<UiImage>())
            image->SetColor(settings.soundOn() ? _onColor : _offColor);
    if (Button* b = _vibrationButton.get())
        if (auto* image = b->GetComponent<UiImage>())
            image->SetColor(settings.vibrationOn() ? _onColor : _offColor);
    if (Button* b = _resolutionButton.get()) {
        b->gameObject().SetActive(settings.offersResolution());
        if (auto* image = b->GetComponent<UiImage>())
            image->SetColor(settings.fullResolution() ? _onColor : _offColor);
    }
    if (Text* t = _resolutionLabel.get())
        t->SetText(settings.fullResolution() ? "Full resolution: on" : "Full resolution: off");
}

}  // namespace hive
