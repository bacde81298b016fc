#include "ui/ui_drag_hint.h"

#include <algorithm>

#include "flowers/flower_box.h"
#include "map/vertex.h"
#include "platform/camera/screen.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_image.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIDragHint);

void UIDragHint::OnEnable() {
    if (VertexSelector* selector = _vertexSelector.get()) {
        _selected = selector->TwoVertexSelected.Subscribe(
            [this](Vertex* a, Vertex* b) { OnTwoVertexSelected(a, b); });
        _overGround =
            selector->VertexSelected.Subscribe([this](Vertex* a, Vec3 p) { OnVertexSelected(a, p); });
        _released = selector->VertexSelectReleased.Subscribe([this] { Hide(); });
    }
    Hide();
}

void UIDragHint::OnDisable() {
    _selected.Reset();
    _overGround.Reset();
    _released.Reset();
}

void UIDragHint::OnVertexSelected(Vertex* start, Vec3 point) {
    _start = start;
    _end.Reset();
    _seenThisFrame = true;
    _overZone.Reset();
    GameObject* zones = _flowerZones.get();
    if (!zones) return;
    for (FlowerBox* box : zones->GetComponentsInChildren<FlowerBox>(false)) {
        if (box->IsBought()) continue;
        const Vec3 d = box->transform().position() - point;
        // Measured on the ground plane with height left out, and squared to avoid a root: offsets
        // of 2 and 1 give 5, within 6.76, so the zone counts. The first zone in reach wins.
        if (d.x * d.x + d.z * d.z <= kZoneReach * kZoneReach) {
            _overZone = &box->gameObject();
            return;
        }
    }
}

void UIDragHint::OnTwoVertexSelected(Vertex* start, Vertex* end) {
    _start = start;
    _end = end;
    _overZone.Reset();
    _seenThisFrame = true;
}

std::string UIDragHint::Reason(const Vertex& start, const Vertex& end) {
    if (&start == &end) return {};
    if (const FlowerBox* box = end.GetComponent<FlowerBox>()) {
        if (!box->IsBought()) return box->IsOpened() ? kNotBoughtText : kLockedText;
    }
    // LateUpdate asks only when the selector has no pair to link, so a plain node and a bought
    // zone both end here.
    return kNoPathText;
}

void UIDragHint::LateUpdate() {
    // The selector prices the pair after it tells its listeners, so whether anything can be
    // built is known only once the frame's updates are through.
    const bool seen = _seenThisFrame;
    // Cleared before the early returns, or an old report would keep the tip up in a later frame.
    _seenThisFrame = false;
    VertexSelector* selector = _vertexSelector.get();
    Vertex* start = _start.get();
    if (!seen || !selector || !start) {
        Hide();
        return;
    }
    // The handlers reset each other's target, so a zone here means no end node is set.
    if (GameObject* zone = _overZone.get()) {
        const FlowerBox* box = zone->GetComponent<FlowerBox>();
        Show(box && box->IsOpened() ? kNotBoughtText : kLockedText, zone);
        return;
    }
    Vertex* end = _end.get();
    if (!end || selector->pairToLink()) {
        Hide();
        return;
    }
    const std::string reason = Reason(*start, *end);
    if (reason.empty()) {
        Hide();
        return;
    }
    Show(reason, &end->gameObject());
}

void UIDragHint::Show(const std::string& reason, GameObject* about) {
    GameObject* tip = _tip.get();
    if (!tip) return;
    if (Text* text = _tipText.get()) text->SetText(reason);
    tip->SetActive(true);
    const Input& input = Engine::Current().Service<Input>();
    if (input.touchCount() > 0) {
        const Vec2 finger = input.GetTouch(0).position;
        Vec3 at(finger.x, finger.y + kAboveFinger, 0);
        // Whole on the screen, even for a finger at its edge; near the top it goes under the
        // finger rather than off the screen.
        if (const RectTransform* rect = tip->GetComponent<RectTransform>()) {
            const Canvas* canvas = rect->rootCanvas();
            const Vec2 half = 0.5f * rect->size() * (canvas ? canvas->scaleFactor() : 1.0f);
            const Vec2 screen = Engine::Current().Service<Screen>().size();
            if (2 * half.x < screen.x) at.x = std::clamp(at.x, half.x, screen.x - half.x);
            if (at.y + half.y > screen.y) at.y = finger.y - kAboveFinger;
            if (2 * half.y < screen.y) at.y = std::clamp(at.y, half.y, screen.y - half.y);
        }
        tip->transform().SetPosition(at);
    }
    if (_refused.get() == about) return;
    _refused = about;
    if (const FlowerBox* box = about ? about->GetComponent<FlowerBox>() : nullptr) {
        if (UiImage* lock = box->Locker()) {
            Tween::Kill(lock->gameObject(), true);
            Tween::ShakeRotation(lock->gameObject(), 0.5f, Vec3(0, 0, 25), 12, 10);
        }
    }
}

void UIDragHint::Hide() {
    // Forgetting the object lets its lock shake again on the next visit.
    _refused.Reset();
    if (GameObject* tip = _tip.get()) tip->SetActive(false);
}

}  // namespace hive
