#include "connections/vertex_selector.h"

#include <cmath>
#include <cstdint>

#include "connections/connection_offer.h"
#include "map/island_graph.h"
#include "map/path.h"
#include "map/vertex.h"
#include "map/zone.h"
#include "platform/input/input.h"
#include "platform/math.h"
#include "platform/physics/physics.h"
#include "progress/store_keys.h"

namespace hive {

HIVE_REGISTER_COMPONENT(VertexSelector);

namespace {
constexpr float kMinStoredFactor = 1.0f;
constexpr float kMaxStoredFactor = 1.0e6f;
}  // namespace

void VertexSelector::Reflect(FieldVisitor& v) {
    v("_islandGraph", _islandGraph);
    v("_uIConnectPopup", _uIConnectPopup);
    v("_startKoeffCap", _startKoeffCap);
}

void VertexSelector::OnCreate() {
    _mainCamera = Camera::main();
    KeyValueStore& store = Engine::Current().store();
    if (store.HasKey(kConnectionKoeffKey)) {
        const float stored = store.GetFloat(kConnectionKoeffKey);
        // The factor starts at 1 and only grows, 3% a segment; play never takes it past a few
        // thousand (by then a connection costs more honey than an island brings). Anything else
        // (a damaged save, a key of another type, a denormal, 1e30) would price every connection
        // at nothing or out of reach for ever: start afresh.
        if (stored >= kMinStoredFactor && stored <= kMaxStoredFactor) _connectionCostKoeff = stored;
    }
    // The factor the island starts with: the island was just bought, or nothing has been logged
    // on it yet (a restart before the first purchase, the restart button's fresh start). A save
    // from before the caps, stuck at a dear factor, gets out through the restart button.
    const bool islandStarts = store.GetInt(kNeedLoadKey) == 1 || store.GetInt(kActionNumberKey) <= 0;
    if (_startKoeffCap >= kMinStoredFactor && islandStarts && _connectionCostKoeff > _startKoeffCap) {
        _connectionCostKoeff = _startKoeffCap;
        store.SetFloat(kConnectionKoeffKey, _connectionCostKoeff);
    }
}

void VertexSelector::OnEnable() {
    if (ConnectionOffer* popup = _uIConnectPopup.get())
        _connectionBought = popup->ConnectionBought.Subscribe([this] { OnConnectionBought(); });
}

void VertexSelector::OnDisable() {
    _connectionBought.Reset();
}

Camera* VertexSelector::MainCamera() {
    // Cameras go live after every object of the scene has been created, so a selector loaded
    // with its scene finds the camera at its first poll.
    if (!_mainCamera) _mainCamera = Camera::main();
    return _mainCamera.get();
}

void VertexSelector::ClearPairToLink() {
    _pairToLink = VertexPair();
    _hasPairToLink = false;
}

void VertexSelector::CheckTouch() {
    Engine& engine = Engine::Current();
    const Input& input = engine.Service<Input>();

    if (input.touchCount() == 0) {
        if (_selectedVertex) ReleaseVertex(_hasPairToLink);
        _isFirstPressed = true;
        _selectedVertex.Reset();
        ClearPairToLink();
        return;
    }

    const bool firstFrame = _isFirstPressed;
    _isFirstPressed = false;

    Camera* camera = MainCamera();
    if (!camera) return;
    const Ray ray = camera->ScreenPointToRay(input.GetTouch(0).position);
    const std::optional<RaycastHit> hit = engine.Service<Physics>().SphereCast(ray, kTouchRadius);
    // Off every collider: the drag and the offer stay as they are.
    if (!hit || !hit->collider) return;

    Vertex* vertex = hit->collider->GetComponent<Vertex>();
    Vertex* selected = _selectedVertex.get();
    if (!vertex || (!firstFrame && !selected)) {
        ClearPairToLink();
        if (selected) {
            VertexSelected.Raise(selected, hit->point);
            OfferLeft.Raise();
        }
        return;
    }

    if (selected) {
        TwoVertexSelected.Raise(selected, vertex);
        if (vertex != selected) PricePair(selected, vertex);
    } else if (vertex->IsSelectable()) {
        _selectedVertex = vertex;
    }
}

void VertexSelector::PricePair(Vertex* start, Vertex* end) {
    _pairToLink = VertexPair(start, end);
    _hasPairToLink = true;
    _preparingPairsToLink.clear();

    IslandGraph* graph = _islandGraph.get();
    int64_t total = 0;
    if (graph) {
        const std::vector<Ref<Vertex>>& segments = graph->NewConnections();
        for (size_t i = 0; i + 1 < segments.size(); i += 2) {
            Vertex* a = segments[i].get();
            Vertex* b = segments[i + 1].get();
            if (!a || !b) continue;
            const VertexPair segment(a, b);
            if (!graph->IsCorrectConnection(segment)) continue;
            total += TruncToInt(NodeDistance(*a, *b));
            _preparingPairsToLink.push_back(segment);
        }
    }
    if (_preparingPairsToLink.empty()) {
        ClearPairToLink();
        return;
    }

    const Zone* zone = start->Zone();
    const float ratio = zone ? zone->GetZoneRatio() : 0.0f;
    const float length = static_cast<float>(total);
    const int32_t price = TruncToInt(_connectionCostKoeff * (ratio * length));
    // The popup shows nothing for a price of nothing. Kept on offer, the pair would be bought on
    // release at whatever price the popup showed last.
    if (price <= 0) {
        _preparingPairsToLink.clear();
        ClearPairToLink();
        return;
    }

    const Vec3 position =
        (start->transform().position() + end->transform().position()) * 0.5f + Vec3(0, 1, 0);
    ConnectionPriced.Raise(position, price);
}

void VertexSelector::ReleaseVertex(bool hasPairToLink) {
    VertexSelectReleased.Raise();
    if (hasPairToLink) OfferTaken.Raise();
    // Whatever was priced has been bought or refused now; a later ConnectionBought that this
    // release did not ask for must not build it again.
    _preparingPairsToLink.clear();
}

void VertexSelector::OnConnectionBought() {
    // Subscribers build each segment before the next is looked at; the list is ours to keep
    // steady while they do.
    const std::vector<VertexPair> bought = _preparingPairsToLink;
    KeyValueStore& store = Engine::Current().store();
    for (const VertexPair& pair : bought) {
        _connectionCostKoeff = _connectionCostKoeff * kKoeffStep;
        store.SetFloat(kConnectionKoeffKey, _connectionCostKoeff);
        VertexConnected.Raise(pair);
    }
}

}  // namespace hive
