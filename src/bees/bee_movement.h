#pragma once
// BeeMovement: flies a bee. A bee with no path on its first frame wanders around its hive in
// hops of 0.3 s; once its hive has handed it a path it flies trips for ever: out along the path
// node by node, a short pause, a full load at the far end, back along the reversed path, a
// short pause, a delivery at home, and out again.
//
// Each trip is one tween sequence built when it starts (every leg takes _speedBetweenBeehives
// seconds, whatever its length, at the height the bee had when the trip was built); the
// sequence's completion decides what comes next. A trip whose last node is the home hive's node
// delivers; one that ends at a flower zone loads flower pieces (each costing the chosen flower a
// petal) and raises BeeArrivedAtFlower once; one that ends at another hive loads its honey
// pieces. A path handed over while a hop or trip is under way is taken up when it ends, so a
// bee never drops a load halfway: a trip under way comes home along its own reversed path.
//
// A leg into a flower zone ends at the flower nearest to the node the bee enters from; when the
// zone has no standing flower (all sunk, or the zone is not open) the leg ends at the zone's own
// node. Every other leg ends at a random point around its node.
//
// Trips reuse the bee's own buffers (the trip's path, its reverse and its leg targets), each leg
// turns the bee toward its end by itself as it starts, and the trip's callbacks hold the
// component by reference, small enough to need no allocation: a bee in steady flight allocates
// nothing. A bee destroyed in flight (its scene unloading) has its tweens dropped by the tween
// service without a call, and a callback that finds the component gone does nothing.
#include <cstdint>
#include <vector>

#include "bees/bee.h"
#include "map/path.h"
#include "platform/engine.h"
#include "platform/tween/tween_service.h"

namespace hive {

class Flower;
class Vertex;

class BeeMovement : public Component {
    HIVE_COMPONENT(BeeMovement)
  public:
    static constexpr float kHopSeconds = 0.3f;
    static constexpr float kTurnSeconds = 0.3f;
    static constexpr float kPauseMin = 0.1f;
    static constexpr float kPauseMax = 0.3f;

    // Once per load picked at a flower zone.
    static inline Event<> BeeArrivedAtFlower;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Start() override;

    // Seconds per leg of every trip built from now on.
    void SetSpeedBetweenBeehives(float speed) { _speedBetweenBeehives = speed; }
    float GetSpeedBetweenBeehives() const { return _speedBetweenBeehives; }
    // The path of the next outward trip (the list object the hive handed over); null at first.
    const Path& GetCurrentPath() const { return _currentPath; }

    // What the bee is doing, for checks.
    bool IsFarming() const { return _currentFlySequence == FlySequence::PickAndDeliverResource; }
    // The nodes of the trip under way (or last flown), and the leg time it was built with.
    const std::vector<Ref<Vertex>>& TripPath() const { return _tripPath; }
    std::vector<Vec3> TripTargets() const;
    float TripLegSeconds() const { return _tripLegSeconds; }
    Flower* TripFlower() const;

  private:
    enum class FlySequence : uint8_t { None, RandomWind, PickAndDeliverResource };

    void OnPathFarmStarted(const Path& path);
    void StartFlySequence();
    // What every hop and trip calls when it ends: the next hop, or the next trip, outward along
    // the current path or (after a pick-up) home along the reversed one.
    void CurrentFlySequence(bool homeward);
    void RandomWind();
    void PickAndDeliverResource();
    void OnTripCompleted();

    // Where the object's placement is kept, for a trip's end. The legs' targets are only for
    // checks (each leg turns toward its end by itself): the first ones in the component, the
    // targets of the legs after those in _farLegTargets.
    static constexpr uint32_t kNearLegs = 3;
    uint32_t _tripLegCount = 0;
    uint32_t _tripNode = detail::kNoTransform;  // the object's entry in the transform store
    Vec3 _nearLegTargets[kNearLegs];

    Ref<Bee> _bee;
    float _xWindingZone = 0;
    float _zWindingZone = 0;
    float _windingMaxDistance = 0;
    float _speedBetweenBeehives = 0;
    float _xVertexRandomZone = 0;
    float _zVertexRandomZone = 0;

    Path _currentPath;
    FlySequence _currentFlySequence = FlySequence::None;
    Subscription _pathFarmStarted;

    // The trip under way.
    std::vector<Ref<Vertex>> _tripPath;
    std::vector<Ref<Vertex>> _backwardPath;
    std::vector<Vec3> _farLegTargets;
    SequenceHandle _trip;
    Ref<Flower> _currentFlower;
    float _tripLegSeconds = 0;
};

}  // namespace hive
