#pragma once

// Shortest routes for the island graph.
//
// After every accepted connection each linked hive asks for its route to every linked flower zone,
// all from one start on one unchanged graph. A search settles everything the start reaches, so one
// search per start answers all those questions exactly as a search per question would. The cache
// keeps one search result (a tree: sum and predecessor per node) per start, and carries it from one
// graph version to the next. A new connection only ever adds an edge of positive weight, and then
// the search's answer is a function of the distances alone (see CatchUp), so the tree is brought up
// to date from the old one: distances that drop are pushed outwards, and the predecessors around
// them are chosen again by the search's own tie rule. Where that reasoning does not hold (repeated
// names, sums too large for exact float arithmetic) the graph's search runs again.
//
// The same path object comes back for as long as a route stays the same, across graph versions too;
// a changed route is a new object.
//
// Positions are the island graph's node positions, which are also the graph vertices' positions in
// the graph: the island graph adds one graph vertex per node, in order.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "map/graph.h"
#include "map/path.h"

namespace hive {

class RouteCache {
  public:
    struct Route {
        Path path = EmptyPath();
        float length = 0;        // PathDistance of path, taken when the path was made
        bool reachable = false;  // the path is not empty: there is a route
    };
    // The connection a new graph has beyond the one before it; a weight of 0 adds no edge.
    struct Change {
        int32_t first = -1;
        int32_t second = -1;
        float weight = 0;
    };

    RouteCache() = default;
    RouteCache(const RouteCache&) = delete;
    RouteCache& operator=(const RouteCache&) = delete;

    // The graph to search, made when a search needs it. edgeTargets[v][k] is the position that graph
    // vertex v's k-th edge leads to. Both stay alive and unchanged until the next change.
    struct SearchGraph {
        const Graph* graph = nullptr;
        const std::vector<std::vector<int32_t>>* edgeTargets = nullptr;
    };

    // Forgets every answer. nodes is the island graph's list of nodes and must outlive the cache.
    // exactUpdates: every graph vertex stands for one node (no repeated names), so trees may be
    // updated instead of searched again. source hands over the current graph when a search needs it.
    void Reset(const std::vector<Ref<Vertex>>* nodes, bool exactUpdates, std::function<SearchGraph()> source);
    // The graph gained one connection and is a new version.
    void GraphChanged(Change change);

    // The route from start to finish on the current graph (positions of graph vertices); the shared
    // empty path when finish cannot be reached or there is no graph. The reference stays valid until
    // the graph changes or the cache is reset: copy it to keep it.
    const Route& Find(int32_t start, int32_t finish) {
        // A hive asks about many finishes in a row from its own start: that tree is at hand.
        if (start == _lastStart && _lastTree && _lastTree->version == _version &&
            static_cast<uint32_t>(finish) < _nodeCount) {
            Route& route = _lastTree->routes[static_cast<size_t>(finish)];
            if (route.path) {
                _lastFound = &route;
                return route;
            }
        }
        return FindSlow(start, finish);
    }
    // Asks the memory for what coming questions from the last Find's start will read: the path of
    // a question soon, the route entry of one further on.
    void Prefetch(int32_t soon, int32_t later) const {
        if (!_lastTree) return;
        if (static_cast<uint32_t>(later) < _nodeCount)
            __builtin_prefetch(&_lastTree->routes[static_cast<size_t>(later)]);
        if (static_cast<uint32_t>(soon) < _nodeCount)
            __builtin_prefetch(_lastTree->routes[static_cast<size_t>(soon)].path.get());
    }
    // The same for questions that read the route entries only.
    void PrefetchRoute(int32_t later) const {
        if (_lastTree && static_cast<uint32_t>(later) < _nodeCount)
            __builtin_prefetch(&_lastTree->routes[static_cast<size_t>(later)]);
    }
    // The answer when there is no route: the shared empty path, of length 0.
    const Route& NoRoute() const { return _noRoute; }
    // The length of a path that the last Find handed out, without measuring it again.
    bool LastFoundLength(const std::vector<Ref<Vertex>>* path, float& length) const {
        if (!_lastFound || _lastFound->path.get() != path) return false;
        length = _lastFound->length;
        return true;
    }

    uint64_t version() const { return _version; }
    // Searches run since the last Reset: at most one per start and version, usually one per start.
    uint64_t searchCount() const { return _searchCount; }
    // Path objects made since the last Reset.
    uint64_t pathCount() const { return _pathCount; }

  private:
    static constexpr int32_t kUnreached = -1;
    static constexpr int32_t kStart = -2;

    struct Node {
        int32_t previous = kUnreached;  // the node before it on the route, kStart, or kUnreached
        float sum = GraphVertexInfo::kUnreachedSum;
        float leg = 0;  // straight-line distance from previous to this node; 0 without one
    };
    struct Tree {
        uint64_t version = 0;  // the graph version the nodes answer for; 0: never searched
        std::vector<Node> nodes;
        // Per node, the route made for it; a null path is made again when asked. A route that
        // changes is dropped at once, so whatever is here is current.
        std::vector<Route> routes;
    };
    struct Edge {
        int32_t target;
        float weight;
        uint64_t version;  // the graph version that added it
    };

    const Route& FindSlow(int32_t start, int32_t finish);
    Tree& TreeFrom(int32_t start);
    bool CatchUp(Tree& tree, int32_t start);
    bool ApplyExactly(Tree& tree, int32_t start, const Change& change, uint64_t version);
    void DropChangedRoutes(Tree& tree, uint64_t version);
    void DropChangedRoutesEverywhere(Tree& tree, int32_t start);
    const Route& MakeRoute(Tree& tree, int32_t start, int32_t finish);
    void Search(Tree& tree, int32_t start);
    float Leg(int32_t from, int32_t to) const {
        return PointDistance(_positions[static_cast<size_t>(from)], _positions[static_cast<size_t>(to)]);
    }
    static int32_t PositionOfPrevious(const SearchGraph& graph, int32_t vertex, const GraphVertex* previous);

    const std::vector<Ref<Vertex>>* _nodes = nullptr;
    bool _exactUpdates = false;
    std::function<SearchGraph()> _source;
    size_t _nodeCount = 0;
    uint64_t _version = 0;
    std::vector<Change> _changes;              // _changes[v - 1] made version v
    std::vector<std::vector<Edge>> _adjacent;  // per position, every edge so far, both ways
    std::vector<std::unique_ptr<Tree>> _trees;
    const Route* _lastFound = nullptr;
    int32_t _lastStart = -1;
    Tree* _lastTree = nullptr;
    uint64_t _searchCount = 0;
    uint64_t _pathCount = 0;
    Route _noRoute;
    std::vector<Vec3> _positions;  // per node, taken at Reset: nodes do not move

    // Scratch.
    struct Entry {
        float sum;
        int32_t node;
    };
    std::vector<Entry> _heap;
    std::vector<int32_t> _touched;
    std::vector<int32_t> _repicked;
    std::vector<uint64_t> _stamp;
    uint64_t _stampValue = 0;
    std::vector<int32_t> _chain;
    std::vector<uint8_t> _state;
};

}  // namespace hive
