#include "flowers/flower.h"

#include "flowers/flowers_storage.h"
#include "flowers/petal_paint.h"
#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Flower);

void Flower::Reflect(FieldVisitor& v) {
    v("_yellow", _yellow);
    v("_purple", _purple);
    v("_orange", _orange);
    v("_green", _green);
    v("_blue", _blue);
    v("_flowerPetals", _flowerPetals);
}

// A reused flower still carries the flag from its last pick. Left set, it would block the shake,
// and with it the sinking and the return to the pool.
void Flower::OnEnable() {
    _isReleased = false;
}

FlowersStorage* Flower::Storage() const {
    return _storage.get();
}

void Flower::SetStorage(FlowersStorage* storage) {
    _storage = storage;
}

MaterialAsset* Flower::MaterialFor(ZoneColor color) const {
    switch (color) {
        case ZoneColor::Yellow:
            return _yellow.get();
        case ZoneColor::Purple:
            return _purple.get();
        case ZoneColor::Orange:
            return _orange.get();
        case ZoneColor::Green:
            return _green.get();
        case ZoneColor::Blue:
            return _blue.get();
    }
    return nullptr;
}

void Flower::SetColor(ZoneColor color) {
    switch (color) {
        case ZoneColor::Yellow:
        case ZoneColor::Purple:
        case ZoneColor::Orange:
        case ZoneColor::Green:
        case ZoneColor::Blue:
            break;
        default:
            return;  // not a colour of the game: the petals keep what they had
    }
    MaterialAsset* material = MaterialFor(color);
    ColorPetals(material);
    // Kept so that PickPetal can hand the petals' material to FlowerPicked without looking at the
    // meshes.
    _currentPetalMaterial = material;
}

void Flower::ColorPetals(MaterialAsset* material) {
    for (const Ref<GameObject>& petal : _flowerPetals)
        if (GameObject* p = petal.get()) PaintMesh(*p, material);
}

void Flower::TurnOnAllPetals() {
    for (const Ref<GameObject>& petal : _flowerPetals)
        if (GameObject* p = petal.get()) p->SetActive(true);
}

int32_t Flower::PickPetal(bool lastPick) {
    const int32_t petals = static_cast<int32_t>(_flowerPetals.size());
    if (petals < 2) return petals;

    FlowerPicked.Raise(_currentPetalMaterial, this);
    // Any petal, shown or already hidden: a much-picked flower looks bare before it drops.
    const int index = Engine::Current().random().Int(petals);
    if (GameObject* petal = _flowerPetals[static_cast<size_t>(index)].get()) petal->SetActive(false);
    // The bee's claim ends with its pick, so ChooseClosestFlower can offer this flower again.
    isChoosen = false;

    if (!_isReleased) {
        _shake.Kill(false);  // a later pick also cancels the sinking the earlier shake would start
        Ref<Flower> self(this);
        _shake =
            Tween::ShakeRotation(this, kShakeSeconds, kShakeStrength, kShakeVibrato, kShakeRandomness, true)
                .OnComplete([self, lastPick] {
                    if (Flower* flower = self.get()) flower->OnShakeEnded(lastPick);
                });
    }
    // Set only after the shake has started: the last pick needs that shake, because its end is
    // what starts the sinking.
    if (lastPick) _isReleased = true;
    return petals;
}

void Flower::OnShakeEnded(bool lastPick) {
    if (!lastPick) return;
    _isReleased = true;
    FlowerDroped.Raise(this);
    Ref<Flower> self(this);
    // The move is relative to where the flower stands: from a local height of 0.5 it ends at -1.5.
    Tween::LocalMove(this, transform().localPosition() + kSinkDepth * Vec3(0, -1, 0), kSinkSeconds)
        .OnComplete([self] {
            if (Flower* flower = self.get()) flower->ReturnToPool();
        });
}

// The storage is let go first, so a late pick through the former zone fails the owner check in
// FlowersStorage::PickFlowerPetal.
void Flower::ReturnToPool() {
    _storage.Reset();
    if (auto* pooled = GetComponent<PooledObject>()) pooled->Release();
    TurnOnAllPetals();
}

}  // namespace hive
