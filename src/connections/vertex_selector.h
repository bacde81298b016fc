#pragma once
// VertexSelector: turns the finger into connections. A touch whose first frame lands on a
// selectable node starts a drag from it. While the finger moves the selector tells the
// preview where it is; resting on another node, it asks the island graph for the straight
// segments the connection would be, prices the ones that may still be built and shows the
// price in the connection popup. Lifting the finger asks the popup to take the honey; once
// it has, every segment makes later connections 3% dearer (the factor is stored after each)
// and goes to the island graph through VertexConnected.
//
// The touch is polled once a frame: only the first touch is read, through a sphere of radius
// 1 swept from the camera, and the release comes only when the last finger has lifted.
//
// An island that starts (just bought, "NeedLoad" still in the store, or with nothing in its log
// yet) starts with the factor carried over, at most at its designer's cap (`_startKoeffCap`, 0
// for none); the capped factor is stored at once. Within the island the factor grows as always,
// and a restart of the program within it reads what play left.
//
// It runs before the other per-frame components, so that the camera rig's drag control has
// already been switched off in the very frame a drag first rests on a node.
#include <vector>

#include "map/connection_input.h"
#include "map/vertex.h"
#include "map/vertex_pair.h"
#include "platform/camera/camera.h"
#include "platform/engine.h"

namespace hive {

class ConnectionOffer;
class IslandGraph;

class VertexSelector : public Component, public ConnectionInput {
    HIVE_COMPONENT(VertexSelector)
  public:
    static constexpr int kExecutionOrder = -200;
    // Growth of the price factor with every bought segment.
    static constexpr float kKoeffStep = 1.03f;
    // Radius of the sphere swept from the camera: a finger is wider than a pixel.
    static constexpr float kTouchRadius = 1.0f;

    // Every frame of a drag in which the finger is over a collider that is not a node: the
    // start node and the world point under the finger.
    Event<Vertex*, Vec3> VertexSelected;
    // (ConnectionInput) Every frame of a drag in which the finger is over a node, the start node
    // included: TwoVertexSelected. One bought segment, in segment order: VertexConnected.
    // All fingers lifted while a drag was on.
    Event<> VertexSelectReleased;

    // What the connection popup shows, raised where the selector used to call it: a pair priced
    // (the popup stands at the point), the finger left the nodes (the popup closes), and the
    // finger lifted on a priced pair (the popup buys it if the honey covers the price).
    static inline Event<Vec3, int32_t> ConnectionPriced;
    static inline Event<> OfferLeft;
    static inline Event<> OfferTaken;

    void Reflect(FieldVisitor& v) override;
    // Takes the camera and the stored price factor.
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override { CheckTouch(); }

    float connectionCostKoeff() const { return _connectionCostKoeff; }
    Vertex* selectedVertex() const { return _selectedVertex.get(); }
    // The pair on offer, or null.
    const VertexPair* pairToLink() const { return _hasPairToLink ? &_pairToLink : nullptr; }
    const std::vector<VertexPair>& preparingPairsToLink() const { return _preparingPairsToLink; }

  private:
    void CheckTouch();
    void PricePair(Vertex* start, Vertex* end);
    void ReleaseVertex(bool hasPairToLink);
    void OnConnectionBought();
    void ClearPairToLink();
    Camera* MainCamera();

    Ref<IslandGraph> _islandGraph;
    Ref<ConnectionOffer> _uIConnectPopup;
    float _startKoeffCap = 0;
    Ref<Camera> _mainCamera;
    Ref<Vertex> _selectedVertex;
    VertexPair _pairToLink;
    bool _hasPairToLink = false;
    bool _isFirstPressed = true;
    float _connectionCostKoeff = 1.0f;
    std::vector<VertexPair> _preparingPairsToLink;
    Subscription _connectionBought;
};

}  // namespace hive
