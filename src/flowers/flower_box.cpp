#include "flowers/flower_box.h"

#include <limits>

#include "flowers/petal_paint.h"
#include "platform/input/tap_selectable.h"
#include "platform/physics/collider.h"
#include "platform/resources.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "progress/save_load_system.h"
#include "progress/store_keys.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(FlowerBox);

namespace {

void Show(const Component* c, bool shown) {
    if (c) c->gameObject().SetActive(shown);
}

// The collider that lets bees' lines and taps reach the zone: the box on its own object.
BoxCollider* OwnCollider(const Component& zone) {
    return zone.GetComponent<BoxCollider>();
}

}  // namespace

void FlowerBox::Reflect(FieldVisitor& v) {
    v("_vertex", _vertex);
    v("_zoneColor", _zoneColor);
    v("_flowerPiecesNumber", _flowerPiecesNumber);
    v("_flowerToSpawn", _flowerToSpawn);
    v("_zoneCost", _zoneCost);
    v("_flowerBoxNumber", _flowerBoxNumber);
    v("_flowersStorage", _flowersStorage);
    v("_zoneToUnlock", _zoneToUnlock);
    v("_flowerProps", _flowerProps);
    v("_isBought", _isBought);
    v("_zoneFlowersCount", _zoneFlowersCount);
    v("_slider", _slider);
    v("_closedZone", _closedZone);
    v("_line", _line);
    v("_closedZoneCost", _closedZoneCost);
    v("_closedZoneLocker", _closedZoneLocker);
    v("_buyTip", _buyTip);
    v("_closedZoneButton", _closedZoneButton);
    v("_neighbours", _neighbours);
}

void FlowerBox::OnEnable() {
    _checkNeighbours = CheckNeighbours.Subscribe([this](FlowerBox* zone) { OnCheckNeighbours(zone); });
    _loadedBought = SaveLoadSystem::LoadedBoughtZone.Subscribe(
        [this](const std::string& zone) { OnLoadedBoughtZone(zone); });
    _loadedDestroyed = SaveLoadSystem::LoadedDestroyedZone.Subscribe(
        [this](const std::string& zone) { OnLoadedDestroyedZone(zone); });
}

void FlowerBox::OnDestroy() {
    _checkNeighbours.Reset();
    _loadedBought.Reset();
    _loadedDestroyed.Reset();
    _buyClicked.Reset();
    _buyTipPulse.Kill(false);
}

void FlowerBox::Start() {
    KeyValueStore& store = Engine::Current().store();
    if (Slider* slider = _slider.get()) slider->SetMaxValue(static_cast<float>(_flowerPiecesNumber));
    // Right after an island change the store still holds the old island's counts.
    if (store.HasKey(name()) && !store.HasKey(kNeedLoadKey)) _flowerPiecesNumber = store.GetInt(name());
    if (Slider* slider = _slider.get()) slider->SetValue(static_cast<float>(_flowerPiecesNumber));
    if (hive::Zone* zone = _zoneToUnlock.get()) zone->gameObject().SetActive(false);
    UpdateSlider();
    UpdateZoneCountText();
    if (Button* button = _closedZoneButton.get())
        _buyClicked = button->onClick.Subscribe([this] { TryBuyZone(); });
    AssignMaterial(_zoneColor);
    if (hive::Zone* zone = _zoneToUnlock.get()) zone->SetVertexesStatus(false);
    if (UiImage* tip = _buyTip.get()) _buyTipRestScale = tip->transform().localScale();

    if (_isBought) {
        isLoadedBought = true;
        BuyZone();
        isLoadedBought = false;
        return;
    }
    if (BoxCollider* collider = OwnCollider(*this)) collider->SetEnabled(false);
    Show(_closedZone.get(), true);
    if (GameObject* props = _flowerProps.get()) props->SetActive(false);
    Show(_line.get(), false);
    EvaluateNeighbours();
}

void FlowerBox::Update() {
    if (!_isOpened || _isBought) return;
    UiImage* tip = _buyTip.get();
    if (!tip) return;
    const bool shown = tip->gameObject().activeInHierarchy();
    if (UserData::Keys >= _zoneCost && !shown) {
        ShowBuyTip(true);
    } else if (UserData::Keys < _zoneCost && shown) {
        ShowBuyTip(false);
    }
}

void FlowerBox::ShowBuyTip(bool show) {
    UiImage* tip = _buyTip.get();
    if (!tip) return;
    // One pulse at a time, always from the tip's own size: a tip hidden mid-pulse and shown
    // again must not grow from where it was left.
    _buyTipPulse.Kill(false);
    tip->transform().SetLocalScale(_buyTipRestScale);
    tip->gameObject().SetActive(show);
    if (show) _buyTipPulse = Tween::Scale(tip, kBuyTipScale, kBuyTipSeconds).SetLoops(-1);
}

void FlowerBox::OnCheckNeighbours(FlowerBox* flowerBox) {
    // A zone cleared this frame is still here until the frame ends, with nothing left to show.
    if (!flowerBox || flowerBox == this || _isMined) return;
    EvaluateNeighbours();
}

void FlowerBox::EvaluateNeighbours() {
    if (AllNeighboursOpen()) {
        if (Text* cost = _closedZoneCost.get()) {
            cost->SetText(std::to_string(_zoneCost));
            Show(cost, true);
        }
        Show(_closedZoneLocker.get(), false);
        _isOpened = true;
    } else {
        Show(_closedZoneCost.get(), false);
        Show(_closedZoneLocker.get(), true);
        _isOpened = false;
    }
}

bool FlowerBox::AllNeighboursOpen() const {
    for (const Ref<Vertex>& ref : _neighbours) {
        const Vertex* neighbour = ref.get();
        if (neighbour && neighbour->GetVertexType() == VertexType::FlowerZone) return false;
    }
    return true;
}

void FlowerBox::TryBuyZone() {
    if (_isBought || UserData::Keys < _zoneCost || !_isOpened) return;
    UserData::Keys -= _zoneCost;
    ZoneBought.Raise(this);
    BuyZone();
}

void FlowerBox::BuyZone() {
    if (UiImage* cover = _closedZone.get()) {
        Ref<GameObject> coverObject(&cover->gameObject());
        Tween::Scale(cover, 0.0f, kCoverCloseSeconds).OnComplete([coverObject] {
            if (GameObject* c = coverObject.get()) c->SetActive(false);
        });
    }
    _buyTipPulse.Kill(false);
    Show(_line.get(), true);
    if (GameObject* props = _flowerProps.get()) props->SetActive(true);
    if (BoxCollider* collider = OwnCollider(*this)) collider->SetEnabled(true);
    _isBought = true;
    if (!isLoadedBought) LogBoughtZone();
    // The ratio uses the pieces left: a zone restored with fewer shows all its flowers and lets
    // them go sooner.
    if (FlowersStorage* storage = _flowersStorage.get())
        storage->SetupStorage(_flowerToSpawn, _flowerPiecesNumber, _zoneColor);
}

void FlowerBox::AssignMaterial(ZoneColor zoneColor) {
    // A missing material has been reported by the resources; the pieces keep their template's.
    _petalMaterial = Engine::Current().resources().Load<MaterialAsset>("Petal_" + ZoneColorName(zoneColor));
}

PooledObject* FlowerBox::PickResource() {
    ReduceFlowerNumber();
    PoolStorage* pools = PoolStorage::Instance;
    PooledObject* piece = pools ? pools->GetFlowerPiece() : nullptr;
    if (!piece) return nullptr;
    PaintFirstMeshBelow(piece->gameObject(), _petalMaterial);
    return piece;
}

void FlowerBox::ReduceFlowerNumber() {
    if (_flowerPiecesNumber > std::numeric_limits<int32_t>::min()) --_flowerPiecesNumber;
    Engine::Current().store().SetInt(name(), _flowerPiecesNumber);
    UpdateZoneCountText();
    UpdateSlider();
    // A count that reaches 0 clears the zone. One restored at 0 or below (a save whose clearing
    // entry was lost) clears with the first piece taken, rather than being mined for ever.
    if (_flowerPiecesNumber <= 0 && !_isMined) DestroyFlowerBox();
}

void FlowerBox::UpdateSlider() {
    if (Slider* slider = _slider.get()) slider->SetValue(static_cast<float>(_flowerPiecesNumber));
}

void FlowerBox::UpdateZoneCountText() {
    if (Text* text = _zoneFlowersCount.get()) text->SetText(std::to_string(_flowerPiecesNumber));
}

Flower* FlowerBox::GetRandomFlower(Vec3 beePosition) {
    FlowersStorage* storage = _flowersStorage.get();
    return storage ? storage->ChooseClosestFlower(beePosition) : nullptr;
}

void FlowerBox::PickFlowerPetal(Flower* flower) {
    if (FlowersStorage* storage = _flowersStorage.get()) storage->PickFlowerPetal(flower);
}

void FlowerBox::DestroyFlowerBox() {
    // Once: a second clearing in the same frame (a log that names the zone twice) would put a
    // second hive on the node.
    if (_isMined) return;
    _isMined = true;

    // The hive binds its tap when it takes its node, so the tap comes first.
    if (!GetComponent<TapSelectable>()) AddComponent<TapSelectable>();
    if (const ComponentType* heirType = ComponentRegistry::Find(kClearedZoneBecomes))
        if (auto* heir = dynamic_cast<IClearedZoneHeir*>(gameObject().AddComponent(*heirType)))
            heir->TakeOverNode(_vertex.get(), _zoneColor);
    if (Vertex* vertex = _vertex.get()) vertex->ChangeVertexType(VertexType::Beehive);

    if (BoxCollider* collider = OwnCollider(*this)) {
        collider->SetCenter(Vec3(0, 0.7f, 0));
        collider->SetSize(Vec3(1.5f));
        collider->SetEnabled(true);
    }
    if (hive::Zone* zone = _zoneToUnlock.get()) {
        zone->gameObject().SetActive(true);
        zone->SetVertexesStatus(true);
    }
    if (FlowersStorage* storage = _flowersStorage.get()) storage->ReleaseAllFlowers();
    Show(_line.get(), false);
    if (!isLoadedDestroy) LogDestroyedZone();

    ZoneDestroyed.Raise(this);
    CheckNeighbours.Raise(this);

    // Calls that reach the component later in this frame (the rest of a bee's load) still run.
    if (GameObject* props = _flowerProps.get()) Destroy(props);
    Destroy(this);
}

void FlowerBox::OnLoadedBoughtZone(const std::string& zoneName) {
    if (zoneName != name()) return;
    isLoadedBought = true;
    BuyZone();
    isLoadedBought = false;
}

void FlowerBox::OnLoadedDestroyedZone(const std::string& zoneName) {
    if (zoneName != name()) return;
    isLoadedDestroy = true;
    DestroyFlowerBox();
}

void FlowerBox::LogBoughtZone() {
    if (SaveLoadSystem* save = SaveLoadSystem::Instance) save->SaveBoughtZone(name());
}

void FlowerBox::LogDestroyedZone() {
    if (SaveLoadSystem* save = SaveLoadSystem::Instance) save->SaveDestroyedZone(name());
}

}  // namespace hive
