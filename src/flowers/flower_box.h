#pragma once
// FlowerBox: a flower zone, on the scene object of its map node (beside the node's Vertex and
// a box collider that is off while the zone is closed). A zone is
//   locked   while any of its neighbour nodes is still a flower zone (cover and lock shown),
//   buyable  once every neighbour is a beehive (cover and price; a pulsing tip while the player
//            holds enough keys),
//   bought   with keys, from the scene, or by the save log's replay (flowers, props, slider and
//            counter; bees that reach it take its pieces one by one),
//   cleared  when its last piece is taken: the node turns into a level-1 beehive of the zone's
//            colour, the group of hives behind it is revealed, the other zones look at their
//            neighbours again, and the component goes at the end of the frame.
// After every piece the count left is stored under the zone's object name, and the first frame
// restores it, unless the island has just changed ("NeedLoad").
//
// Zones take their first frame before every other component of the game (kExecutionOrder): the
// save log's replay, in the save system's first frame, buys and clears zones that must already
// have restored their counts and shown themselves closed or bought from the scene.
#include <cstdint>
#include <string>
#include <vector>

#include "flowers/flowers_storage.h"
#include "map/node_occupant.h"
#include "map/vertex.h"
#include "map/zone.h"
#include "map/zone_color.h"
#include "platform/engine.h"
#include "platform/render/material_asset.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_image.h"

namespace hive {

class Flower;
class PooledObject;

// What a cleared zone becomes: the beehive, which stands above the flowers and is added by its
// registered type name (FlowerBox::kClearedZoneBecomes). It takes the node and the zone's colour
// before the node changes type, so the re-planning that follows counts it.
class IClearedZoneHeir {
  public:
    static constexpr const char* kTypeName = "IClearedZoneHeir";
    virtual ~IClearedZoneHeir() = default;
    virtual void TakeOverNode(Vertex* vertex, ZoneColor zoneColor) = 0;
};

class FlowerBox final : public Component, public INodeOccupant {
    HIVE_COMPONENT(FlowerBox)
  public:
    // Before every other component: see the header comment.
    static constexpr int kExecutionOrder = -1000;

    static constexpr float kCoverCloseSeconds = 0.5f;
    static constexpr float kBuyTipScale = 1.2f;
    static constexpr float kBuyTipSeconds = 0.5f;
    // The component type a cleared zone adds to its node (an IClearedZoneHeir).
    static constexpr const char* kClearedZoneBecomes = "Beehive";

    // The player bought the zone: the keys are taken, the zone is about to open. Not raised for
    // zones bought in the scene or by the replay.
    static inline Event<FlowerBox*> ZoneBought;
    // The zone was cleared, in play or in the replay.
    static inline Event<FlowerBox*> ZoneDestroyed;
    // Right after ZoneDestroyed: every zone looks at its neighbours again.
    static inline Event<FlowerBox*> CheckNeighbours;

    // True while a purchase or a clearing from the scene or the save log is applied, so that it
    // is not logged again (and, for a purchase, not paid for).
    bool isLoadedBought = false;
    bool isLoadedDestroy = false;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDestroy() override;
    void Start() override;
    void Update() override;

    bool IsBought() const { return _isBought; }
    // The group of hives this zone hides until it is cleared.
    hive::Zone* GetZone() const { return _zoneToUnlock.get(); }
    int32_t GetFlowerZoneNumber() const { return _flowerBoxNumber; }
    bool IsMined() const { return _isMined; }

    // One piece for a bee at the zone: the count goes down (and is stored), and a flower piece
    // in the zone's petal colour comes from the pool (null when the island has none). The piece
    // that takes the count to 0 clears the zone; pieces after it take the count below 0 without
    // clearing it again.
    PooledObject* PickResource();
    // The flower a bee entering the zone from that point flies to (null when none stands).
    Flower* GetRandomFlower(Vec3 beePosition);
    // One petal of that flower, for each piece taken.
    void PickFlowerPetal(Flower* flower);

    // The buy button.
    void TryBuyZone();

    // The save log's replay hands every logged purchase and clearing to every zone; only the
    // zone whose object has exactly that name acts. A purchase costs nothing and is not logged
    // again; a clearing is not logged again but raises its events.
    void OnLoadedBoughtZone(const std::string& zoneName);
    void OnLoadedDestroyedZone(const std::string& zoneName);

    int32_t FlowerPiecesNumber() const { return _flowerPiecesNumber; }
    bool IsOpened() const { return _isOpened; }
    MaterialAsset* PetalMaterial() const { return _petalMaterial; }
    FlowersStorage* Storage() const { return _flowersStorage.get(); }
    // The lock on the cover, which shakes when a drag is refused for this zone.
    UiImage* Locker() const { return _closedZoneLocker.get(); }

    // INodeOccupant: bought zones take connections; a cleared one leaves the say to its hive.
    std::optional<bool> AcceptsConnectionEnd(const Vertex&) const override {
        if (_isMined) return std::nullopt;
        return _isBought;
    }
    hive::Zone* ZoneUnlocked() const override { return GetZone(); }

  private:
    // Every write to the save log goes through here: "bought " or "destroyed " + the zone's name.
    void LogBoughtZone();
    void LogDestroyedZone();

    void OnCheckNeighbours(FlowerBox* flowerBox);
    void EvaluateNeighbours();
    bool AllNeighboursOpen() const;
    void BuyZone();
    void AssignMaterial(ZoneColor zoneColor);
    void UpdateSlider();
    void UpdateZoneCountText();
    void ReduceFlowerNumber();
    void DestroyFlowerBox();
    void ShowBuyTip(bool show);

    Ref<Vertex> _vertex;
    ZoneColor _zoneColor = ZoneColor::Yellow;
    int32_t _flowerPiecesNumber = 0;
    int32_t _flowerToSpawn = 0;
    int32_t _zoneCost = 0;
    int32_t _flowerBoxNumber = 0;
    Ref<FlowersStorage> _flowersStorage;
    Ref<hive::Zone> _zoneToUnlock;
    Ref<GameObject> _flowerProps;
    bool _isBought = false;
    Ref<Text> _zoneFlowersCount;
    Ref<Slider> _slider;
    Ref<UiImage> _closedZone;
    Ref<UiImage> _line;
    Ref<Text> _closedZoneCost;
    Ref<UiImage> _closedZoneLocker;
    Ref<UiImage> _buyTip;
    Ref<Button> _closedZoneButton;
    std::vector<Ref<Vertex>> _neighbours;

    bool _isOpened = false;
    bool _isMined = false;
    MaterialAsset* _petalMaterial = nullptr;
    Vec3 _buyTipRestScale{1.0f};
    TweenHandle _buyTipPulse;

    Subscription _checkNeighbours;
    Subscription _loadedBought;
    Subscription _loadedDestroyed;
    Subscription _buyClicked;
};

}  // namespace hive
