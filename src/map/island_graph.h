#pragma once

// IslandGraph: the one component per island that owns the connections between nodes. It decides
// whether a pair may be connected, splits a dragged pair into the straight segments that would be
// built, accepts bought and replayed connections, keeps the list of linked nodes, rebuilds the
// weighted graph after every accepted connection and answers the hives' route questions.
//
// One accepted connection, in this order: ConnectionBought lets the save log record it (not for
// a replay), its line
// starts to grow, both ends join the linked list, the first end's VertexLinked fires with the
// second and then the second's with the first (a hive there spawns its bee), the weight goes into
// the matrix, the graph is rebuilt, and every linked node raises CheckLinkedVertexAction, in the
// order the nodes were first linked.
//
// Routes are shared Path objects (map/path.h). Every question after one change starts from a few
// hives on one unchanged graph, so each hive's questions are answered from one search result that
// is kept per start and carried from one graph version to the next (map/route_cache.h); the
// answers are exactly those of a fresh search per question. While a route does not change, asking
// again gives the same path object; a changed route is a new object, which is what a bee looks
// for. Nodes never move once the island is loaded: a path's length is measured once, when the path
// is made.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "map/connection_input.h"
#include "map/connection_view.h"
#include "map/graph.h"
#include "map/path.h"
#include "map/route_cache.h"
#include "map/vertex.h"
#include "map/vertex_pair.h"
#include "platform/engine.h"

namespace hive {

class IslandGraph : public Component {
    HIVE_COMPONENT(IslandGraph)
  public:
    // A connection bought in play was accepted, before anything else of it happens: the save log
    // records it. A replayed one raises nothing.
    static inline Event<VertexPair> ConnectionBought;

    // True only while a connection from the save log is being applied.
    bool isLoadConnection = false;

    void Reflect(FieldVisitor& v) override {
        v("_maxAngleBetweenVertexes", _maxAngleBetweenVertexes);
        v("_vertexSelector", _vertexSelector);
        v("_connectionSpawner", _connectionSpawner);
        v("_connectionPreparing", _connectionPreparing);
        v("_vertexes", _vertexes);
    }

    // Sizes the weight matrix for the scene's nodes.
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Every node of the island, as the scene lists them.
    const std::vector<Ref<Vertex>>& Vertexes() const { return _vertexes; }
    // Every node with at least one accepted connection, in the order of their first connection.
    const std::vector<Ref<Vertex>>& LinkedVertexes() const { return _linkedVertexes; }
    // The segment list of the latest pair under the finger: consecutive pairs, each one straight
    // segment; a node where the drag is split stands twice (A, K, K, B). Empty before the first pair.
    const std::vector<Ref<Vertex>>& NewConnections() const { return _newConnections; }
    // Every accepted connection, bought or replayed, in the order it was made.
    const std::vector<VertexPair>& Connections() const { return _connections; }

    // Not yet connected, the second node open (a bought flower zone, a selectable hive, or neither),
    // and the first node selectable. Order matters: the first node is where the drag started.
    bool IsCorrectConnection(const VertexPair& pairOfVertex) const;

    // A route and its length (see FindShortestRoute).
    using Route = RouteCache::Route;

    // The route along connections from vertex1 to vertex2, both included; the one-node path from a
    // node to itself; the empty path when vertex2 cannot be reached or there is no graph yet.
    // The reference stays valid until the graph changes: keep a copy (`Path best = ...`) to hold on
    // to a route. Copying costs a shared count; a hive comparing fifty zones need not pay it.
    const Path& FindShortestPath(Vertex* vertex1, Vertex* vertex2) {
        const int32_t at = PositionOf(vertex2);
        const Route& route = FindRoute(vertex1, vertex2, at);
        // Hives ask about the linked nodes in list order: the routes a few nodes on come soon. Any
        // answer but the shared empty one comes from vertex1's own search.
        if (at >= 0 && &route != &_routes.NoRoute()) {
            const LinkedAhead& ahead = _linkedAhead[static_cast<size_t>(at)];
            _routes.Prefetch(ahead.soon, ahead.later);
        }
        return route.path;
    }
    // FindShortestPath's route together with what a hive weighs it by, without opening the path:
    // `length` is CalculatePathDistance of the path, `reachable` that the path is not empty. Same
    // lifetime as FindShortestPath's reference.
    const Route& FindShortestRoute(Vertex* vertex1, Vertex* vertex2) {
        const int32_t at = PositionOf(vertex2);
        const Route& route = FindRoute(vertex1, vertex2, at);
        if (at >= 0 && &route != &_routes.NoRoute())
            _routes.PrefetchRoute(_linkedAhead[static_cast<size_t>(at)].later);
        return route;
    }
    // The nodes named, in order, each the first node of the island with exactly that name. A name
    // that matches no node is left out.
    Path ParsePath(const std::vector<std::string>& path) const;
    // Sum of the straight-line distances between consecutive nodes (untruncated); 0 below two nodes.
    float CalculatePathDistance(const Path& path) const { return path ? CalculatePathDistance(*path) : 0.f; }
    float CalculatePathDistance(const std::vector<Ref<Vertex>>& path) const {
        // A hive measures each route right after asking for it; that one is measured already.
        float length = 0;
        if (_routes.LastFoundLength(&path, length)) return length;
        return path.size() < 2 ? 0.f : PathDistance(path);
    }

    // Every linked node's CheckActions, in order: their hives plan their routes again.
    void DoVertexesAction();
    // A cleared flower zone's flower-style lines are redrawn in the default style.
    void ReplaceLastFlowerConnection(Vertex* flowerZone);
    // One connection from the save log, by the nodes' names. It has every effect of a bought one
    // except that it is not logged again. A name this island does not have skips the entry.
    void LoadConnection(const std::string& firstName, const std::string& secondName);

    // Handlers of the vertex selector's events; the selector (or a test) calls them.
    // The pair under the finger changed: recomputes NewConnections and shows the preview.
    void OnTwoVertexSelected(Vertex* vertex1, Vertex* vertex2);
    // A segment was bought (or is being replayed): accepts it if it is correct, else does nothing.
    void OnVertexConnected(const VertexPair& pairOfVertex);

    // For checks and benchmarks: the graph of the latest rebuild (null before the first accepted
    // connection), how often it was rebuilt, and the search cache behind FindShortestPath.
    const Graph* CurrentGraph() const;
    uint64_t GraphVersion() const { return _routes.version(); }
    const RouteCache& Routes() const { return _routes; }
    // The stored weight between two nodes; 0 when they are not connected.
    float ConnectionWeight(const Vertex* first, const Vertex* second) const;

  protected:
    // Where this manager reaches parts of the game that live elsewhere. Each call goes through one
    // of these, so those parts plug in here and nowhere else.

    // Whether a connection may end at node (rule 2 of IsCorrectConnection): what stands on the node
    // answers (a flower zone that has not been cleared must be bought, a hive must be selectable);
    // a node with nothing on it is open.
    virtual bool IsOpenEnd(const Vertex& node) const;
    // The save log's connection entry: raises ConnectionBought.
    virtual void LogConnection(const VertexPair& pairOfVertex);
    // The line spawner draws the accepted connection.
    virtual void DrawLine(const VertexPair& pairOfVertex);
    // The line spawner redraws a cleared flower zone's lines.
    virtual void RedrawFlowerLines(Vertex& flowerZone);
    // The preview draws the planned segments.
    virtual void ShowPreview(const std::vector<Ref<Vertex>>& segments);

  private:
    // Subscribes OnTwoVertexSelected and OnVertexConnected to the scene's connection input.
    void SubscribeToSelector();

    void Initialise();
    int32_t PositionOf(const Vertex* vertex) const {
        if (!vertex) return -1;
        const ObjectId id = vertex->id();
        if (id.index >= _positionBySlot.size()) return -1;
        const SlotPosition& slot = _positionBySlot[id.index];
        return slot.generation == id.generation ? slot.position : -1;
    }
    // The position a node's name resolves to in the graph: the first node with that name; -1 for none.
    int32_t GraphPositionOf(const Vertex* vertex) const {
        const int32_t position = PositionOf(vertex);
        return position >= 0 ? _graphPosition[static_cast<size_t>(position)] : GraphPositionByName(vertex);
    }
    int32_t GraphPositionByName(const Vertex* vertex) const;
    // The route between two nodes; at is vertex2's position (PositionOf).
    const Route& FindRoute(Vertex* vertex1, Vertex* vertex2, int32_t at) {
        if (!_hasGraph) return _routes.NoRoute();
        const int32_t start = GraphPositionOf(vertex1);
        const int32_t finish =
            at >= 0 ? _graphPosition[static_cast<size_t>(at)] : GraphPositionByName(vertex2);
        if (start < 0 || finish < 0) return _routes.NoRoute();
        return _routes.Find(start, finish);
    }

    void MakeCorrectPath(Vertex* vertex1, Vertex* vertex2, int depth, std::vector<Ref<Vertex>>& out) const;
    Vertex* GetClosestVertex(const Vec3& point) const;
    bool CheckClosedZoneIntersection(const VertexPair& pairOfVertex) const;
    void TryAddToLinkedVertexes(Vertex* vertex);
    float CalculateWeight(const Vertex& first, const Vertex& second) const;
    void RebuildGraph(RouteCache::Change change);
    void BuildGraph() const;
    float Weight(int32_t i, int32_t j) const { return _graphMatrix[static_cast<size_t>(i) * _nodeCount + j]; }

    float _maxAngleBetweenVertexes = 0;
    Ref<ConnectionInput> _vertexSelector;
    Ref<IConnectionLines> _connectionSpawner;
    Ref<IConnectionPreview> _connectionPreparing;
    std::vector<Ref<Vertex>> _vertexes;

    bool _initialised = false;
    size_t _nodeCount = 0;
    std::vector<std::string> _names;      // per position, taken when the island is loaded
    std::vector<int32_t> _graphPosition;  // per position: the first position with the same name
    struct SlotPosition {
        int32_t position = -1;    // the first position of the node in this object slot
        uint32_t generation = 0;  // of that node's id: a later object in the slot is not it
    };
    std::vector<SlotPosition> _positionBySlot;  // by object slot
    std::unordered_map<std::string, int32_t> _firstByName;
    std::unordered_map<std::string, int32_t> _lastByName;
    bool _namesUnique = true;

    std::vector<float> _graphMatrix;                // n x n, 0 where not connected
    std::vector<std::vector<int32_t>> _neighbours;  // per position, ascending: where the row is not 0
    std::vector<uint8_t> _isLinked;                 // per position
    struct LinkedAhead {
        int32_t soon = -1;   // graph position of the linked node two places on
        int32_t later = -1;  // and four places on
    };
    std::vector<LinkedAhead> _linkedAhead;  // per position
    std::vector<Ref<Vertex>> _linkedVertexes;
    std::vector<Ref<Vertex>> _newConnections;
    std::vector<VertexPair> _connections;

    // The graph is made from the matrix when something reads it (see RebuildGraph).
    bool _hasGraph = false;
    mutable bool _graphStale = false;
    mutable std::unique_ptr<Graph> _currentGraph;
    mutable std::vector<std::vector<int32_t>> _edgeTargets;  // per graph vertex: each edge's end
    RouteCache _routes;

    Subscription _twoVertexSelectedSubscription;
    Subscription _vertexConnectedSubscription;
};

}  // namespace hive
