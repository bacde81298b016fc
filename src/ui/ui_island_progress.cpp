#include "ui/ui_island_progress.h"

#include "platform/haptics/haptics_service.h"
#include "platform/tween/tween.h"
#include "progress/player_settings.h"

namespace hive {

HIVE_REGISTER_COMPONENT(UIIslandProgress);

namespace {
bool Under(const GameObject& object, const GameObject* folder) {
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        if (&t->gameObject() == folder) return true;
    return false;
}
}  // namespace

void UIIslandProgress::OnCreate() {
    // Counted before the save replays anything: every zone of the scene is still a zone here.
    if (GameObject* folder = _flowerZones.get())
        _total = static_cast<int>(folder->GetComponentsInChildren<FlowerBox>(true).size());
    if (GameObject* banner = _finaleBanner.get()) banner->SetActive(false);
    _zoneDestroyed = FlowerBox::ZoneDestroyed.Subscribe([this](FlowerBox* box) { OnZoneDestroyed(box); });
    ShowCount();
}

void UIIslandProgress::OnDestroy() {
    _zoneDestroyed.Reset();
}

void UIIslandProgress::ShowCount() {
    if (Text* text = _zonesCount.get())
        text->SetText("zones " + std::to_string(_cleared) + "/" + std::to_string(_total));
}

void UIIslandProgress::OnZoneDestroyed(FlowerBox* box) {
    if (!box || !Under(box->gameObject(), _flowerZones.get())) return;
    if (_cleared < _total) ++_cleared;
    ShowCount();
    if (box->name() != _finaleZone) return;
    if (Transform* marker = box->transform().Find(_finaleMarker)) marker->gameObject().SetActive(false);
    if (!box->isLoadedDestroy) Celebrate();
}

void UIIslandProgress::Celebrate() {
    _bannerLeft = _bannerSeconds > 0 ? _bannerSeconds : 3.0f;
    if (GameObject* banner = _finaleBanner.get()) {
        banner->SetActive(true);
        banner->transform().SetLocalScale(Vec3(0.3f));
        Tween::Scale(&banner->transform(), 1.0f, 0.45f).SetEase(Ease::OutBack);
    }
    Engine& engine = Engine::Current();
    PlayerSettings& settings = engine.Service<PlayerSettings>();
    if (AudioSource* sound = _finaleSound.get(); sound && settings.soundOn()) sound->Play();
    if (settings.vibrationOn()) engine.Service<HapticsService>().Impact(HapticImpact::Heavy);
}

void UIIslandProgress::Update() {
    if (_bannerLeft <= 0) return;
    _bannerLeft -= Engine::Current().time().deltaTime();
    if (_bannerLeft > 0) return;
    if (GameObject* banner = _finaleBanner.get()) banner->SetActive(false);
}

}  // namespace hive
