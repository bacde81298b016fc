#include "bees/beehive.h"

#include <limits>

#include "bees/resource_item.h"
#include "map/island_graph.h"
#include "map/zone.h"
#include "platform/input/tap_selectable.h"
#include "platform/math.h"
#include "platform/resources.h"
#include "platform/tween/tween.h"
#include "pools/pool_storage.h"
#include "pools/pooled_object.h"
#include "progress/save_load_system.h"
#include "progress/user_data.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Beehive);

namespace {
constexpr float kModelAnimationSeconds = 0.5f;
constexpr float kRiseDepth = 5.0f;
constexpr float kDropHeight = 50.0f;
}  // namespace

void Beehive::OnCreate() {
    // From its set-up on: a cleared zone's hive, added during the replay, hears its own later
    // upgrade entries, which the log always holds after the clearing.
    _loadedUpgrade = SaveLoadSystem::LoadedUpgradeBeehive.Subscribe(
        [this](const std::string& beehiveName) { OnLoadedUpgradeBeehive(beehiveName); });
    // A hive added to a cleared flower zone has no node yet; SetupVertex and
    // SetupData finish it.
    if (!_vertex) return;
    SubscribeToVertex();
    MakeModel();
}

void Beehive::OnDestroy() {
    _vertexLinked.Reset();
    _checkLinkedVertexAction.Reset();
    _tapped.Reset();
    _loadedUpgrade.Reset();
}

void Beehive::SetupVertex(Vertex* vertex) {
    _vertex = vertex;
    SubscribeToVertex();
}

void Beehive::SubscribeToVertex() {
    Vertex* vertex = _vertex.get();
    if (!vertex) return;
    _vertexLinked = vertex->VertexLinked.Subscribe([this](Vertex* other) { OnVertexLinked(other); });
    _checkLinkedVertexAction = vertex->CheckLinkedVertexAction.Subscribe(
        [this](IslandGraph* islandGraph) { OnCheckLinkedVertexAction(islandGraph); });
    BindTap();
}

void Beehive::BindTap() {
    if (_tapped.Active()) return;
    if (TapSelectable* tap = GetComponent<TapSelectable>())
        _tapped = tap->Selected.Subscribe([this](TapSelectable*) { EnableUpgradeMenu(); });
}

void Beehive::SetupData(ZoneColor zoneColor) {
    // A missing colour asset has been reported by the resources; the hive then
    // stands without a model and prices its upgrade at 0.
    _beehiveData.name = "BeehiveData" + ZoneColorName(zoneColor);
    _beehiveData.asset = Engine::Current().resources().Load<BeehiveData>(_beehiveData.name);
    MakeModel();
}

void Beehive::MakeModel() {
    if (GameObject* old = _model.get()) Destroy(old);
    _model.Reset();
    const Prefab* tmpl = _beehiveData ? _beehiveData->GetModelOnLevel(_currentLevel) : nullptr;
    if (!tmpl || !tmpl->root()) return;
    GameObject* model = Engine::Current().Instantiate(*tmpl->root(), &transform());
    _model = model;
    _modelRestPosition = model->transform().localPosition();
    _modelRestScale = model->transform().localScale();
}

void Beehive::Wobble(GameObject& model) {
    Tween::ShakeScale(&model, kModelAnimationSeconds, Vec3(0, 0.3f, 0), 7, 10, true);
}

void Beehive::ShowBeehiveModel() {
    GameObject* model = _model.get();
    if (!model) return;
    // Start again from the model's own place, so a second reveal before the first has
    // settled cannot leave the hive sunk or stretched.
    Tween::Kill(model);
    model->transform().SetLocalScale(_modelRestScale);
    model->transform().SetLocalPosition(_modelRestPosition - Vec3(0, kRiseDepth, 0));
    Ref<GameObject> target(model);
    Tween::LocalMove(model, _modelRestPosition, kModelAnimationSeconds).OnComplete([target] {
        if (GameObject* m = target.get()) Wobble(*m);
    });
}

void Beehive::UpgradeBeehive(bool isLoaded) {
    if (GameObject* old = _model.get()) Destroy(old, kModelAnimationSeconds);
    _model.Reset();
    ++_currentLevel;
    MakeModel();
    if (!isLoaded) {
        if (GameObject* model = _model.get()) {
            model->transform().SetLocalPosition(Vec3(0, kDropHeight, 0));
            Ref<Beehive> self(this);
            Ref<GameObject> target(model);
            Tween::LocalMove(model, _modelRestPosition, kModelAnimationSeconds).OnComplete([self, target] {
                if (GameObject* m = target.get()) Wobble(*m);
                if (Beehive* hive = self.get()) BeehiveUpgraded.Raise(hive);
            });
        } else {
            // Without a model (its data is missing) there is nothing to drop in; the
            // upgrade still counts at once.
            BeehiveUpgraded.Raise(this);
        }
        UserData::Keys += _currentLevel;
        LogUpgrade();
    }
    for (const Ref<Bee>& bee : _bees)
        if (bee) bee->SetLevel(_currentLevel);
}

int32_t Beehive::GetCurrentCost() const {
    if (!_beehiveData) return 0;
    const Vertex* vertex = _vertex.get();
    const Zone* zone = vertex ? vertex->Zone() : nullptr;
    const float ratio = zone ? zone->GetZoneRatio() : 0.0f;
    const float cost = static_cast<float>(_beehiveData->GetCostOnLevel(_currentLevel));
    return TruncToInt(ratio * cost);
}

void Beehive::EnableUpgradeMenu() {
    if (_currentLevel >= kMaxLevel) {
        TopLevelPressed.Raise(this);
        return;
    }
    BeehivePressed.Raise(this);
    UpgradeMenuOpened.Raise(this);
}

void Beehive::SwitchModelObject(bool value) {
    if (GameObject* model = _model.get()) model->SetActive(value);
}

void Beehive::OnLoadedUpgradeBeehive(const std::string& beehiveName) {
    if (beehiveName == gameObject().name()) UpgradeBeehive(true);
}

void Beehive::LogUpgrade() {
    if (SaveLoadSystem* save = SaveLoadSystem::Instance) save->SaveUpgradeBeehive(gameObject().name());
}

void Beehive::OnVertexLinked(Vertex* vertex) {
    SpawnNewBee(MakePath({_vertex, Ref<Vertex>(vertex)}));
}

void Beehive::SpawnNewBee(const Path& defaultPath) {
    PoolStorage* pools = PoolStorage::Instance;
    PooledObject* pooled = pools ? pools->GetBee() : nullptr;
    Bee* bee = pooled ? pooled->GetComponent<Bee>() : nullptr;
    if (!bee) return;
    bee->transform().SetPosition(transform().position() + Vec3(0, 1, 0));
    bee->SetHomeBeehive(this);
    bee->SetDefaultPath(defaultPath);
    bee->SetLevel(_currentLevel);
    _bees.push_back(bee);
}

void Beehive::OnCheckLinkedVertexAction(IslandGraph* islandGraph) {
    CheckOptions(islandGraph);
}

void Beehive::CheckOptions(IslandGraph* islandGraph) {
    if (CheckClosestVertex(islandGraph, VertexType::FlowerZone)) return;
    for (const Ref<Bee>& bee : _bees)
        if (bee) bee->StartFarmOnDefaultPath();
}

bool Beehive::CheckClosestVertex(IslandGraph* islandGraph, VertexType vertexType) {
    Vertex* self = _vertex.get();
    if (!islandGraph || !self) return false;
    // The island graph answers every question from one search per hive and graph, and hands each
    // route over with its length, so no path is opened and only the chosen one is copied. Its
    // entries stay where they are until the graph changes.
    const IslandGraph::Route* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (const Ref<Vertex>& ref : islandGraph->LinkedVertexes()) {
        Vertex* v = ref.get();
        if (!v || v == self || v->GetVertexType() != vertexType) continue;
        const IslandGraph::Route& route = islandGraph->FindShortestRoute(self, v);
        if (!route.reachable) continue;
        if (route.length < bestDistance) {
            best = &route;
            bestDistance = route.length;
        }
    }
    if (!best) return false;
    const Path path = best->path;  // every bee gets this one object
    for (const Ref<Bee>& bee : _bees)
        if (bee) bee->StartFarmOnPath(path);
    return true;
}

ResourceItem* Beehive::PickResource() {
    PoolStorage* pools = PoolStorage::Instance;
    PooledObject* piece = pools ? pools->GetHoneyPiece() : nullptr;
    return piece ? piece->GetComponent<ResourceItem>() : nullptr;
}

}  // namespace hive
