#include "flowers/flowers_storage.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "map/vertex.h"
#include "platform/math.h"
#include "platform/physics/physics.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"

namespace hive {

HIVE_REGISTER_COMPONENT(FlowersStorage);

void FlowersStorage::OnCreate() {
    // Half the box's diagonal: the distance from its centre to its far corner, before any scale.
    const BoxCollider* area = _flowersArea.get();
    // A box of size (6, 0, 8) gives half sizes (3, 0, 4) and a radius of 5. The circle reaches
    // beyond the box's sides, so GetRandomPointInSphere has to reject points that miss it. Without
    // an area the radius is 0 and every try lands on the centre.
    _spawnRadius = area ? glm::length(area->size() * 0.5f) : 0.0f;
}

void FlowersStorage::SetupStorage(int32_t flowersCount, int32_t zonePetalsCost, ZoneColor color) {
    // A second purchase of the same zone, such as a replayed one, must not spawn a second field or
    // change the ratio; a cleared zone stays empty.
    if (_state != State::Empty) return;
    _state = State::Open;
    _pickRatio = static_cast<float>(flowersCount) / static_cast<float>(zonePetalsCost);
    SpawnAllFlowers(flowersCount, color);
}

void FlowersStorage::SpawnAllFlowers(int32_t flowersCount, ZoneColor color) {
    PoolStorage* pools = PoolStorage::Instance;
    const float height = transform().position().y + kFlowerHeight;
    for (int32_t i = 0; i < flowersCount; ++i) {
        PooledObject* pooled = pools ? pools->GetFlower() : nullptr;
        Flower* flower = pooled ? pooled->GetComponent<Flower>() : nullptr;
        if (!flower) return;  // the island has no flower template: the zone stays bare
        _flowers.emplace_back(flower);
        flower->SetStorage(this);
        flower->SetColor(color);
        // Only x and z of the point are used; the height comes from the storage, so the flowers
        // stand level.
        Vec3 p = GetRandomPointInSphere();
        p.y = height;
        flower->transform().SetPosition(p);
        // A zone bought while hidden keeps its field hidden until it shows.
        if (!gameObject().activeInHierarchy()) flower->gameObject().SetActive(false);
    }
}

void FlowersStorage::OnEnable() {
    ShowStandingFlowers(true);
}

void FlowersStorage::OnDisable() {
    // Going with its island: the flowers go with theirs.
    if (!gameObject().destroyPending()) ShowStandingFlowers(false);
}

void FlowersStorage::ShowStandingFlowers(bool shown) {
    if (_state != State::Open) return;
    for (const Ref<Flower>& ref : _flowers) {
        Flower* flower = ref.get();
        // A flower that went back to the pool may already stand in another zone, so one this
        // storage no longer owns is left alone.
        if (!flower || flower->Storage() != this || flower->gameObject().destroyPending()) continue;
        flower->gameObject().SetActive(shown);
    }
}

// Picks a point in a horizontal circle and casts a ray straight down from it; the point counts
// only if the first thing hit belongs to this storage. The loop is bounded, so a badly placed area
// ends in one warning and the centre instead of a hang.
Vec3 FlowersStorage::GetRandomPointInSphere() {
    Random& random = Engine::Current().random();
    Physics& physics = Engine::Current().Service<Physics>();
    const Vec3 centre = transform().position();
    for (int tries = 0; tries < kMaxPointTries; ++tries) {
        const Vec2 c = random.InsideUnitCircle();
        const Vec3 p(centre.x + c.x * _spawnRadius, centre.y - kRayStartDepth, centre.z + c.y * _spawnRadius);
        const auto hit = physics.Raycast(Ray{p, Vec3(0, -1, 0)});
        if (hit && IsOwnCollider(hit->collider)) return p;
    }
    if (!_warnedNoArea) {
        _warnedNoArea = true;
        Log::Warn(Str("flower zone ", ZoneName(), ": no point of its area found after ", kMaxPointTries,
                      " tries (is its area collider below it?); its flowers stand at the zone itself"));
    }
    return centre;
}

// Walks up from the collider, so one on a child object counts too, while another zone's collider
// does not.
bool FlowersStorage::IsOwnCollider(const Collider* collider) const {
    if (!collider) return false;
    for (const Transform* t = &collider->transform(); t; t = t->parent())
        if (t->gameObject().GetComponent<FlowersStorage>() == this) return true;
    return false;
}

std::string FlowersStorage::ZoneName() const {
    if (const Vertex* node = GetComponentInParent<Vertex>(true)) return node->name();
    return name();
}

Flower* FlowersStorage::ChooseClosestFlower(Vec3 currentPostion) {
    if (_state != State::Open || _flowers.empty()) return nullptr;
    float best = std::numeric_limits<float>::max();
    Flower* result = nullptr;
    for (const Ref<Flower>& ref : _flowers) {
        Flower* flower = ref.get();
        if (!flower || flower->isChoosen) continue;
        const float d = glm::distance(currentPostion, flower->transform().position());
        if (d < best) {
            result = flower;
            best = d;
        }
    }
    // With every flower claimed, bees share: the random one may already be chosen, or null if its
    // object is gone.
    if (!result) result = ChooseRandomFlower();
    if (result) result->isChoosen = true;
    return result;
}

Flower* FlowersStorage::ChooseRandomFlower() {
    if (_state != State::Open || _flowers.empty()) return nullptr;
    const int index = Engine::Current().random().Int(static_cast<int>(_flowers.size()));
    return _flowers[static_cast<size_t>(index)].get();
}

void FlowersStorage::PickFlowerPetal(Flower* flower) {
    if (_state != State::Open) return;
    // Counted before the flower is checked, so picks on a lost or foreign flower still advance the
    // ratio and the field thins in step with the pieces taken.
    if (_pickCount < std::numeric_limits<int32_t>::max()) ++_pickCount;
    if (!flower || flower->Storage() != this) return;
    // With 4 flowers and 16 pieces the ratio is 0.25: picks 1 to 3 give 0, pick 4 gives 1. When
    // the number rises above lastNumber, the flower being picked gets its last pick.
    const int32_t n = TruncToInt(_pickRatio * static_cast<float>(_pickCount));
    if (lastNumber >= n) {
        flower->PickPetal(false);
        return;
    }
    lastNumber = n;
    flower->PickPetal(true);
    // Taken out of the list, the flower can no longer be chosen, and ReleaseAllFlowers will not
    // return it a second time while it sinks.
    for (auto it = _flowers.begin(); it != _flowers.end(); ++it) {
        if (*it == flower) {
            _flowers.erase(it);
            break;
        }
    }
    _releasedFlowers.emplace_back(flower);
}

// Standing flowers go straight back without shaking or sinking. The list keeps its entries, but
// the Cleared state stops the other methods from using them.
void FlowersStorage::ReleaseAllFlowers() {
    if (_state == State::Cleared) return;
    _state = State::Cleared;
    for (const Ref<Flower>& ref : _flowers)
        if (Flower* flower = ref.get()) flower->ReturnToPool();
}

}  // namespace hive
