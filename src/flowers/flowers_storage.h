#pragma once
// FlowersStorage: the field of flowers of one flower zone. When the zone is bought it takes
// flowers from the flower pool, colours them and scatters them over the zone's area; bees ask
// it for the nearest free flower and pick petals through it. It spreads the zone's pieces
// evenly over its flowers: a pick that raises (pick ratio x picks so far), truncated, above
// every earlier value is the picked flower's last. When the zone is cleared it sends the
// standing flowers back to the pool; released ones finish sinking and go back by themselves.
//
// Empty until its zone is bought, open from the purchase (SetupStorage) to the clearing
// (ReleaseAllFlowers), cleared after: a cleared storage ignores picks and hands out no flower.
//
// The area: random points of a disc of _spawnRadius around the storage are tried from 10 units
// below it with a ray straight down; a point is taken when the ray first hits a collider of the
// storage's own object or of one below it. After kMaxPointTries misses (a zone whose area
// collider is missing or sits elsewhere) the flower stands at the storage itself, with one
// warning naming the zone, instead of the search running for ever.
#include <cstdint>
#include <vector>

#include "flowers/flower.h"
#include "map/zone_color.h"
#include "platform/engine.h"
#include "platform/physics/collider.h"

namespace hive {

class FlowersStorage : public Component {
    HIVE_COMPONENT(FlowersStorage)
  public:
    static constexpr int kMaxPointTries = 1000;
    static constexpr float kRayStartDepth = 10.0f;
    static constexpr float kFlowerHeight = 0.2f;

    // The highest flower count the release rule has reached.
    int32_t lastNumber = 0;

    void Reflect(FieldVisitor& v) override { v("_flowersArea", _flowersArea); }
    // Takes the spawn radius from the area.
    void OnCreate() override;
    // The flowers stand in the pool's folder, not under the zone: a zone that is hidden (as the
    // first lessons hide one) hides its standing flowers with it and shows them again after.
    void OnEnable() override;
    void OnDisable() override;

    // Fills the zone: flowersCount flowers of the colour, and a pick ratio of
    // flowersCount / zonePetalsCost. A count of pieces of zero or less (a zone restored empty,
    // whose clearing follows in the save log) gives an infinite, undefined or negative ratio;
    // the release rule still reads it through TruncToInt, so the first pick releases its flower
    // (infinite) or no pick ever does (NaN, negative), and nothing is undefined. A storage that
    // is already open or cleared ignores a second set-up.
    void SetupStorage(int32_t flowersCount, int32_t zonePetalsCost, ZoneColor color);
    // The free standing flower nearest to the point (of equal distances the one spawned first),
    // or any standing flower when all are chosen; marked chosen. Null when the storage is not
    // open or no flower stands.
    Flower* ChooseClosestFlower(Vec3 currentPostion);
    // Any standing flower, not marked; null as above.
    Flower* ChooseRandomFlower();
    // One petal pick, for one piece a bee took. Ignored on a storage that is not open. A flower
    // this storage no longer holds (gone back to the pool, or standing in another zone since)
    // is left alone; the pick still counts, and the release it would have had goes to the next
    // pick of a flower that stands here.
    void PickFlowerPetal(Flower* flower);
    // The zone is cleared: every standing flower goes back to the pool, in spawn order.
    void ReleaseAllFlowers();

    bool IsOpen() const { return _state == State::Open; }
    bool IsCleared() const { return _state == State::Cleared; }
    float SpawnRadius() const { return _spawnRadius; }
    float PickRatio() const { return _pickRatio; }
    int32_t PickCount() const { return _pickCount; }
    const std::vector<Ref<Flower>>& Flowers() const { return _flowers; }
    const std::vector<Ref<Flower>>& ReleasedFlowers() const { return _releasedFlowers; }

  private:
    enum class State { Empty, Open, Cleared };

    void SpawnAllFlowers(int32_t flowersCount, ZoneColor color);
    void ShowStandingFlowers(bool shown);
    // A point on the area's disc (named for the sphere it once was).
    Vec3 GetRandomPointInSphere();
    bool IsOwnCollider(const Collider* collider) const;
    std::string ZoneName() const;

    // The area's box: half its diagonal, in the box's own units (its object's scale is not
    // applied), is the spawn radius. The box rather than the area's mesh: the engine draws areas
    // with unit primitives sized by their transform, whose own bounds say nothing of the area.
    Ref<BoxCollider> _flowersArea;
    float _spawnRadius = 0;
    std::vector<Ref<Flower>> _flowers;
    std::vector<Ref<Flower>> _releasedFlowers;
    float _pickRatio = 0;
    int32_t _pickCount = 0;
    State _state = State::Empty;
    bool _warnedNoArea = false;
};

}  // namespace hive
