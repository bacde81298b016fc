#include "app/save_notice.h"

#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace hive {

namespace {
// Above every canvas an island has.
constexpr int32_t kSortingOrder = 30000;
}  // namespace

void SaveNotice::AfterFrame() {
    const std::string why = _engine.store().NotSavingReason();
    if (why.empty()) {
        Hide();
        return;
    }
    std::string text = "Progress is not being saved: " + why;
    Show(text);
}

bool SaveNotice::shown() const {
    return _object && _object->activeSelf();
}

void SaveNotice::Show(const std::string& text) {
    if (!_engine.activeScene()) return;
    if (!_object) {
        GameObject* root = _engine.CreateObject(kObjectName);
        auto* canvas = root->AddComponent<Canvas>();
        canvas->SetRenderMode(CanvasRenderMode::ScreenSpace);
        canvas->SetSortingOrder(kSortingOrder);

        GameObject* strip = _engine.CreateObject("Strip", &root->transform());
        auto* stripRect = strip->AddComponent<RectTransform>();
        // Along the bottom, where the island's own buttons and counters are not.
        stripRect->SetAnchorMin({0.0f, 0.0f});
        stripRect->SetAnchorMax({1.0f, 0.0f});
        stripRect->SetPivot({0.5f, 0.0f});
        stripRect->SetSizeDelta({0.0f, 150.0f});
        stripRect->SetAnchoredPosition({0.0f, 0.0f});
        auto* back = strip->AddComponent<UiImage>();
        back->SetColor({0.45f, 0.05f, 0.05f, 0.9f});
        back->SetRaycastTarget(false);

        GameObject* labelObject = _engine.CreateObject("Label", &strip->transform());
        auto* labelRect = labelObject->AddComponent<RectTransform>();
        labelRect->SetSizeDelta({1000.0f, 130.0f});
        labelRect->SetAnchorMin({0.5f, 0.0f});
        labelRect->SetAnchorMax({0.5f, 0.0f});
        labelRect->SetAnchoredPosition({0.0f, 75.0f});
        auto* label = labelObject->AddComponent<Text>();
        label->SetFontSize(34.0f);
        label->SetColor({1.0f, 1.0f, 1.0f, 1.0f});
        _object = root;
        _label = label;
        _text.clear();
    }
    if (!_object->activeSelf()) _object->SetActive(true);
    if (text != _text && _label) {
        _label->SetText(text);
        _text = text;
    }
}

void SaveNotice::Hide() {
    _text.clear();
    if (_object && _object->activeSelf()) _object->SetActive(false);
}

}  // namespace hive
