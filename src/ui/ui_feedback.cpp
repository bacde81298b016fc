#include "ui/ui_feedback.h"

#include <algorithm>
#include <string>

#include "bees/bee.h"
#include "bees/beehive.h"
#include "platform/camera/screen.h"
#include "platform/tween/tween.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "ui/ui_popups.h"

// g++ 12 wrongly warns of overlapping copies in "text" + std::string once it inlines them at
// -O2 and above (its bug 105329); the copies are sound.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

namespace hive {

HIVE_REGISTER_COMPONENT(UIFeedback);

void UIFeedback::Reflect(FieldVisitor& v) {
    v("_maxDistance", _maxDistance);
    v("_hudTop", _hudTop);
    v("_beehiveLevelUp", _beehiveLevelUp);
    v("_keysEarned", _keysEarned);
    v("_keysHUD", _keysHUD);
}

void UIFeedback::OnEnable() {
    _delivered =
        Bee::ResourceDelivered.Subscribe([this](ResourceItem* resource, int32_t count, Vec3 position) {
            OnResourceDelivered(resource, count, position);
        });
    _upgraded = Beehive::BeehiveUpgraded.Subscribe([this](Beehive* beehive) { OnBeehiveUpgraded(beehive); });
    _topLevel = Beehive::TopLevelPressed.Subscribe([this](Beehive* beehive) { OnTopLevelPressed(beehive); });
}

void UIFeedback::OnDisable() {
    _delivered.Reset();
    _upgraded.Reset();
    _topLevel.Reset();
}

void UIFeedback::Start() {
    _mainCamera = Camera::main();
}

Camera* UIFeedback::MainCamera() {
    // A delivery in the scene's first frame may come before this component's Start.
    if (!_mainCamera) _mainCamera = Camera::main();
    return _mainCamera.get();
}

void UIFeedback::OnResourceDelivered(ResourceItem*, int32_t count, Vec3 position) {
    Camera* camera = MainCamera();
    // A smaller orthographic size means a closer view. A size equal to _maxDistance already counts
    // as too far, and with the default of 0 no delivery label appears at any positive size.
    if (!camera || !(camera->orthographicSize() < _maxDistance)) return;
    PoolStorage* pools = PoolStorage::Instance;
    PooledObject* pooled = pools ? pools->GetHoneyUI() : nullptr;
    if (!pooled) return;
    pooled->transform().SetParent(&transform(), true);
    SetLabelText(pooled->gameObject(), "+" + std::to_string(count));
    // The end point is no real world place: Place uses only its difference from the start, (0,
    // 200, 0), as a rise on the screen.
    StartRoutine(this, AttachPooledObject(position, Ref<PooledObject>(pooled), kDeliveryLabelSeconds,
                                          position + Vec3(0, kRise, 0)));
}

GameObject* UIFeedback::MakeLabel(const AssetRef<Prefab>& label, const std::string& value) {
    // A missing template yields null, and the caller then leaves out that one label and carries
    // on.
    if (!label || !label->root()) return nullptr;
    GameObject* copy = Engine::Current().Instantiate(*label->root(), &transform());
    SetLabelText(*copy, value);
    return copy;
}

void UIFeedback::SetLabelText(GameObject& label, const std::string& value) {
    // A label may be drawn twice, a dark copy under the bright one, to read on any ground.
    for (Text* t : label.GetComponentsInChildren<Text>(true)) t->SetText(value);
}

void UIFeedback::OnTopLevelPressed(Beehive* beehive) {
    if (!beehive) return;
    const Vec3 hive = beehive->transform().position();
    // The level label's look, saying why no popup opens.
    if (GameObject* label = MakeLabel(_beehiveLevelUp, kTopLevelText)) {
        Place(*label, hive, hive + Vec3(0, kRise, 0), 0.0f, kLevelLabelSeconds);
        StartRoutine(
            this, AttachObject(hive, Ref<GameObject>(label), kLevelLabelSeconds, hive + Vec3(0, kRise, 0)));
    }
}

void UIFeedback::OnBeehiveUpgraded(Beehive* beehive) {
    if (!beehive) return;
    // One number feeds both labels: a hive now at level 3 shows "Level 3" and "+3".
    const int32_t level = beehive->GetCurrentLevel();
    const Vec3 hive = beehive->transform().position();
    if (GameObject* levelLabel = MakeLabel(_beehiveLevelUp, "Level " + std::to_string(level))) {
        // Until its routine places it, it sits where the template put it; place it now so that
        // it never shows a frame away from its hive.
        Place(*levelLabel, hive, hive + Vec3(0, kRise, 0), 0.0f, kLevelLabelSeconds);
        StartRoutine(this, AttachObject(hive, Ref<GameObject>(levelLabel), kLevelLabelSeconds,
                                        hive + Vec3(0, kRise, 0)));
    }
    // With no keys display to fly to, the label is not moved and is destroyed after 1.5 seconds,
    // as long as the flight would take.
    if (GameObject* keysLabel = MakeLabel(_keysEarned, "+" + std::to_string(level))) {
        if (GameObject* keys = _keysHUD.get())
            ObjectFlyTo(keysLabel->transform(), keys->transform(), kKeysFlightSeconds);
        else
            Engine::Current().Destroy(keysLabel, kKeysFlightSeconds);
    }
    // Raised even when a template is missing and no label was made, so listeners do not depend on
    // the visuals.
    KeyEarned.Raise();
}

void UIFeedback::Place(GameObject& label, Vec3 targetPosition, Vec3 endPosition, float elapsed,
                       float duration) {
    Camera* camera = MainCamera();
    if (!camera) return;
    const Vec3 screen = camera->WorldToScreenPoint(targetPosition);
    const float t = duration > 0 ? std::clamp(elapsed / duration, 0.0f, 1.0f) : 1.0f;
    // The rise is in the HUD's reference pixels, so that it is the same share of any screen.
    const RectTransform* rect = GetComponent<RectTransform>();
    const Canvas* canvas = rect ? rect->rootCanvas() : nullptr;
    const float scale = canvas ? canvas->scaleFactor() : 1.0f;
    label.transform().SetPosition(Vec3(screen.x, screen.y, 0) + (t * scale) * (endPosition - targetPosition));

    // A label never covers the HUD's top row or a popup the player is reading: where it would, it
    // is not drawn, and it shows again when its point moves clear.
    const RectTransform* own = label.GetComponent<RectTransform>();
    if (!own) return;
    const ScreenRect r = own->ScreenRect();
    const float hudBottom =
        static_cast<float>(Engine::Current().Service<Screen>().height()) - _hudTop * scale;
    bool hidden = r.y + r.height > hudBottom;
    GameObject* popup = UIPopups::Instance ? UIPopups::Instance->currentPopup() : nullptr;
    if (!hidden && popup && popup->activeInHierarchy())
        if (const RectTransform* p = popup->GetComponent<RectTransform>()) {
            const ScreenRect q = p->ScreenRect();
            hidden =
                r.x < q.x + q.width && q.x < r.x + r.width && r.y < q.y + q.height && q.y < r.y + r.height;
        }
    for (Graphic* g : label.GetComponentsInChildren<Graphic>(true)) g->SetEnabled(!hidden);
}

// The parameters are taken by value because the routine goes on after its caller returns; a
// reference to a caller's temporary would dangle after the first wait.
Routine UIFeedback::AttachPooledObject(Vec3 targetPosition, Ref<PooledObject> objectToAttach, float duration,
                                       Vec3 endPosition) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        // Leaving at the idle check also skips the Release after the loop, so a copy found back in
        // its pool is not handed in again.
        if (PooledObject* pooled = objectToAttach.get()) {
            // A copy that went back to its pool by other hands is no longer ours to move.
            if (pooled->idle()) co_return;
            Place(pooled->gameObject(), targetPosition, endPosition, elapsed, duration);
        }
        co_await NextFrame{};
        // Added after the wait, so the first placement is at elapsed 0 and each later one includes
        // the new frame's time.
        elapsed += Engine::Current().time().deltaTime();
    }
    if (PooledObject* pooled = objectToAttach.get()) pooled->Release();
    co_await NextFrame{};
}

Routine UIFeedback::AttachObject(Vec3 targetPosition, Ref<GameObject> objectToAttach, float duration,
                                 Vec3 endPosition) {
    float elapsed = 0.0f;
    while (elapsed < duration) {
        if (GameObject* label = objectToAttach.get())
            Place(*label, targetPosition, endPosition, elapsed, duration);
        co_await NextFrame{};
        elapsed += Engine::Current().time().deltaTime();
    }
    if (GameObject* label = objectToAttach.get()) Engine::Current().Destroy(label);
    co_await NextFrame{};
}

// The target's position is read once, at the start, so a display that moves during the flight is
// not followed.
void UIFeedback::ObjectFlyTo(Transform& objectToFly, Transform& targetObject, float duration) {
    Ref<GameObject> flying(&objectToFly.gameObject());
    Ref<GameObject> target(&targetObject.gameObject());
    Tween::Move(objectToFly, targetObject.position(), duration)
        .SetSnapping(false)
        .OnComplete([flying, target] {
            if (GameObject* t = target.get()) {
                UiImage* image = t->GetComponentInParent<UiImage>(true);
                if (image) {
                    Ref<GameObject> pulsing(&image->gameObject());
                    // Labels from upgrades close together can land during an earlier pulse;
                    // stopping it leaves one tween on the scale. The new pulse grows to 1.2 and
                    // its completion brings the image back to 1.
                    Tween::Kill(image->gameObject(), false);
                    Tween::Scale(image->gameObject(), kPulseScale, kPulseUpSeconds).OnComplete([pulsing] {
                        if (pulsing) Tween::Scale(pulsing, 1.0f, kPulseDownSeconds);
                    });
                }
            }
            // Outside the target check, so the label goes even if the display has disappeared.
            if (GameObject* f = flying.get()) Engine::Current().Destroy(f);
        });
}

}  // namespace hive
