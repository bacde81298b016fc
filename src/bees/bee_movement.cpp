#include "bees/bee_movement.h"

#include <algorithm>
#include <utility>

#include "bees/beehive.h"
#include "bees/resource_item.h"
#include "flowers/flower.h"
#include "flowers/flower_box.h"
#include "map/vertex.h"
#include "platform/prefetch.h"
#include "platform/tween/tween.h"
#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(BeeMovement);

void BeeMovement::Reflect(FieldVisitor& v) {
    v("_bee", _bee);
    v("_xWindingZone", _xWindingZone);
    v("_zWindingZone", _zWindingZone);
    v("_windingMaxDistance", _windingMaxDistance);
    v("_xVertexRandomZone", _xVertexRandomZone);
    v("_zVertexRandomZone", _zVertexRandomZone);
}

void BeeMovement::OnEnable() {
    Bee* bee = _bee ? _bee.get() : GetComponent<Bee>();
    _tripNode = transform().storeIndex();
    if (!bee) return;
    _bee = bee;
    _pathFarmStarted = bee->PathFarmStarted.Subscribe([this](const Path& path) { OnPathFarmStarted(path); });
}

void BeeMovement::OnDisable() {
    _pathFarmStarted.Reset();
}

void BeeMovement::OnDestroy() {
    // Going on its own while its bee stays: the rest of the trip under way flies without turning.
    if (!gameObject().destroyPending()) _trip.StopTurns();
}

void BeeMovement::Start() {
    // A path heard between OnEnable and Start has already set the state, so such a bee flies its
    // first trip without wandering.
    if (_currentFlySequence == FlySequence::None) _currentFlySequence = FlySequence::RandomWind;
    StartFlySequence();
}

std::vector<Vec3> BeeMovement::TripTargets() const {
    std::vector<Vec3> targets(_nearLegTargets, _nearLegTargets + std::min(_tripLegCount, kNearLegs));
    targets.insert(targets.end(), _farLegTargets.begin(), _farLegTargets.end());
    return targets;
}

Flower* BeeMovement::TripFlower() const {
    return _currentFlower.get();
}

void BeeMovement::OnPathFarmStarted(const Path& path) {
    // The hive hands the same list object again after every change that leaves its choice
    // standing; only another list is a new path. Hives never hand out an empty one, and a bee
    // given one anyway keeps what it flies.
    if (path == _currentPath || IsEmptyPath(path)) return;
    _currentPath = path;
    _currentFlySequence = FlySequence::PickAndDeliverResource;
}

void BeeMovement::StartFlySequence() {
    CurrentFlySequence(false);
}

void BeeMovement::CurrentFlySequence(bool homeward) {
    switch (_currentFlySequence) {
        case FlySequence::None:
            return;
        case FlySequence::RandomWind:
            RandomWind();
            return;
        case FlySequence::PickAndDeliverResource:
            if (homeward) {
                // The reversed path of the trip just ended; the old trip path becomes the buffer
                // for this trip's own reverse.
                std::swap(_tripPath, _backwardPath);
            } else {
                _tripPath.assign(_currentPath->begin(), _currentPath->end());
            }
            PickAndDeliverResource();
            return;
    }
}

void BeeMovement::RandomWind() {
    Random& random = Engine::Current().random();
    const Vec3 bee = transform().position();
    const Transform* homeTransform = _bee ? _bee->GetHomeBeehiveTransform() : nullptr;
    const Vec3 home = homeTransform ? homeTransform->position() : bee;
    Vec3 target(home.x, bee.y, home.z);
    // The distance counts height too: with a limit of 3, a bee 2 above the hive and 2.5 to the
    // side is 3.2 away and heads back over it. A random hop may end outside the limit, and the
    // next one then returns.
    if (glm::distance(bee, home) < _windingMaxDistance) {
        const float dx = random.Range(-_xWindingZone, _xWindingZone);
        const float dz = random.Range(-_zWindingZone, _zWindingZone);
        target = Vec3(bee.x + dx, bee.y, bee.z + dz);
    }
    Tween::LookAt(this, target, kTurnSeconds);
    Ref<BeeMovement> self(this);
    Tween::Move(this, target, kHopSeconds).SetEase(Ease::Linear).OnComplete([self] {
        if (BeeMovement* movement = self.get()) movement->CurrentFlySequence(false);
    });
}

namespace {

FlowerBox* FlowerBoxOf(const Vertex* v) {
    return v ? v->GetComponent<FlowerBox>() : nullptr;
}

}  // namespace

void BeeMovement::PickAndDeliverResource() {
    Random& random = Engine::Current().random();
    const float height = transform().position().y;
    const size_t n = _tripPath.size();
    _tripLegCount = 0;
    _farLegTargets.clear();
    _currentFlower.Reset();
    _tripLegSeconds = _speedBetweenBeehives;
    Ref<BeeMovement> self(this);

    SequenceHandle trip = Tween::Sequence();
    _trip = trip;
    for (size_t i = 1; i < n; ++i) {
        Vertex* v = _tripPath[i].get();
        if (!v) continue;  // its island is going away
        const Vec3 node = v->transform().position();
        Vec3 target;
        if (FlowerBox* zone = FlowerBoxOf(v)) {
            // Only the far end of an outward trip is a flower zone on the paths hives hand out.
            FlowerBox* farEnd = FlowerBoxOf(_tripPath[n - 1].get());
            if (!farEnd) farEnd = zone;
            Vertex* entry = _tripPath[n >= 2 ? n - 2 : 0].get();
            Flower* flower = farEnd->GetRandomFlower(entry ? entry->transform().position() : node);
            _currentFlower = flower;
            const Vec3 aim = flower ? flower->transform().position() : node;
            target = Vec3(aim.x, height, aim.z);
        } else {
            const float dx = random.Range(-_xVertexRandomZone, _xVertexRandomZone);
            const float dz = random.Range(-_zVertexRandomZone, _zVertexRandomZone);
            target = Vec3(node.x + dx, height, node.z + dz);
        }
        const uint32_t leg = _tripLegCount++;
        if (leg < kNearLegs) {
            _nearLegTargets[leg] = target;
        } else {
            _farLegTargets.push_back(target);
        }
        trip.Append(
            Tween::Move(this, target, _tripLegSeconds).SetEase(Ease::Linear).TurnOnStart(kTurnSeconds));
    }
    _backwardPath.assign(_tripPath.rbegin(), _tripPath.rend());
    trip.AppendInterval(random.Range(kPauseMin, kPauseMax));
    // The bee's address rides along only to be asked for first thing, beside this component:
    // never followed.
    trip.OnComplete([self, bee = static_cast<const void*>(_bee.get())] {
        if (bee) PrefetchBytes(bee, sizeof(Bee));
        if (BeeMovement* movement = self.get()) movement->OnTripCompleted();
    });
    // In a crowd all of this is cold in memory by the trip's end: the sequence sweep asks for it
    // a little ahead, while it plays the sequences before this one.
    CompletionAhead ahead;
    ahead.AddObject(id());
    ahead.Add(this, sizeof(BeeMovement));
    ahead.Add(&gameObject(), sizeof(GameObject));  // its id (the next legs' target) and transform
    ahead.Add(_tripPath.data(), _tripPath.size() * sizeof(_tripPath[0]));
    ahead.Add(_backwardPath.data(), _backwardPath.size() * sizeof(_backwardPath[0]));
    if (const Bee* bee = _bee.get()) bee->AddTripEnd(ahead);
    trip.PrefetchBeforeCompletion(ahead);
}

void BeeMovement::OnTripCompleted() {
    // In a crowd the bee is cold in memory by the end of its trip: what the end reads (this
    // component, the bee, their object and its placement, the trip's path, what the bee
    // carries) is asked for at once here, rather than each as the code below comes to it, one
    // wait after the other.
    PrefetchBytes(this, sizeof(BeeMovement));
    PrefetchBytes(&gameObject().transform(), sizeof(Transform));
    if (_tripNode != detail::kNoTransform) {
        detail::TransformStore& store = detail::TransformStore::Get();
        store.PrefetchTurn(_tripNode);
        PrefetchBytes(&store.world(_tripNode), sizeof(Mat4));
    }
    if (!_tripPath.empty()) PrefetchBytes(_tripPath.data(), _tripPath.size() * sizeof(_tripPath[0]));
    if (!_backwardPath.empty())
        PrefetchBytes(_backwardPath.data(), _backwardPath.size() * sizeof(_backwardPath[0]));
    Bee* bee = _bee.get();
    if (!bee) return;
    bee->PrefetchTripEnd();
    const Beehive* home = bee->GetHomeBeehive();
    const Vertex* homeNode = home ? home->GetVertex() : nullptr;
    Vertex* last = _tripPath.empty() ? nullptr : _tripPath.back().get();

    if (!last || last == homeNode) {
        bee->DeliverResource();
        CurrentFlySequence(false);
        return;
    }
    if (FlowerBox* zone = last->GetComponent<FlowerBox>()) {
        // The capacity is read again before every piece: the last one can clear the zone, and the
        // re-planning that follows may touch the hive's bees.
        for (int32_t i = 0; i < bee->GetBeeCapacity(); ++i) {
            PooledObject* piece = zone->PickResource();
            bee->PickResource(piece ? piece->GetComponent<ResourceItem>() : nullptr);
            zone->PickFlowerPetal(_currentFlower.get());
        }
        BeeArrivedAtFlower.Raise();
    } else if (IResourcable* source = last->GetComponent<IResourcable>()) {
        const int32_t capacity = bee->GetBeeCapacity();
        for (int32_t i = 0; i < capacity; ++i) bee->PickResource(source->PickResource());
    }
    CurrentFlySequence(true);
}

}  // namespace hive
