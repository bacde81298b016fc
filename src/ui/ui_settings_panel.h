#pragma once
// UISettingsPanel: the HUD's settings button and the small panel it opens, with the sound and
// the vibration each switched on or off by a tap, and full resolution where the screen offers
// it (the switch is hidden elsewhere). The choices are the player's, kept by
// PlayerSettings beside the save, so they outlive the run, the island change and the reload.
// Each label says what its button does now ("Sound: on"), not only by its colour. "Report a
// problem" asks the program for a problem report (a window writes the archive beside the save,
// a browser downloads it) and its label then says what was done.
#include "platform/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace hive {

class UISettingsPanel : public Component {
    HIVE_COMPONENT(UISettingsPanel)
  public:
    void Reflect(FieldVisitor& v) override {
        v("_openButton", _openButton);
        v("_panel", _panel);
        v("_closeButton", _closeButton);
        v("_soundButton", _soundButton);
        v("_soundLabel", _soundLabel);
        v("_vibrationButton", _vibrationButton);
        v("_vibrationLabel", _vibrationLabel);
        v("_resolutionButton", _resolutionButton);
        v("_resolutionLabel", _resolutionLabel);
        v("_reportButton", _reportButton);
        v("_reportLabel", _reportLabel);
        v("_onColor", _onColor);
        v("_offColor", _offColor);
    }
    void OnEnable() override;
    void OnDisable() override;
    void Start() override { Show(); }

    void Open();
    void Close();
    void ToggleSound();
    void ToggleVibration();
    void ToggleResolution();
    // The player asks to report a problem: the program bundles the report (it alone knows where
    // the files are) and says in a few words what it did, which the button then reads.
    static inline Event<> ReportAsked;
    void ReportProblem();
    static inline std::string reportDone;  // set by whoever answered ReportAsked

  private:
    // Labels, colours and the mixer follow the settings.
    void Show();

    Ref<Button> _openButton;
    Ref<GameObject> _panel;
    Ref<Button> _closeButton;
    Ref<Button> _soundButton;
    Ref<Text> _soundLabel;
    Ref<Button> _vibrationButton;
    Ref<Text> _vibrationLabel;
    Ref<Button> _resolutionButton;
    Ref<Text> _resolutionLabel;
    Ref<Button> _reportButton;
    Ref<Text> _reportLabel;
    Color _onColor{0.25f, 0.68f, 0.29f, 1.0f};
    Color _offColor{0.45f, 0.42f, 0.4f, 1.0f};

    Subscription _open;
    Subscription _close;
    Subscription _sound;
    Subscription _vibration;
    Subscription _resolution;
    Subscription _report;
    Subscription _changed;
};

}  // namespace hive
