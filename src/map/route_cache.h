#pragma once

// Shortest routes for the island graph, one search per start and graph version at most.
//
// After every accepted connection each linked hive asks for its route to every linked flower zone,
// all from one start on one unchanged graph. A search settles everything the start reaches, so one
// search per start answers all those questions exactly as separate searches would. On top of that
// the cache keeps a start's search across graph versions when the new connection cannot have changed
// it, and keeps handing out the same path object for a route that did not change (see Find).
//
// Positions are the island graph's node positions, which are also the graph vertices' positions in
// the graph: the island graph adds one graph vertex per node, in order.

#include <cstdint>
#include <memory>
#include <vector>

#include "map/graph.h"
#include "map/path.h"

namespace hive {

class RouteCache {
public:
    struct Route {
        Path path = EmptyPath();
        float length = 0;  // PathDistance of path, taken when the path was made
    };
    // The one connection a new graph has beyond the one before it. No edge at all (a weight of 0, or
    // the first graph, which has nothing new to compare against) is given as weight 0.
    struct Change {
        int32_t first = -1;
        int32_t second = -1;
        float weight = 0;
    };

    RouteCache() = default;
    RouteCache(const RouteCache&) = delete;
    RouteCache& operator=(const RouteCache&) = delete;

    // Forgets every answer; nodes is the island graph's list of nodes, which must outlive the cache.
    void Reset(const std::vector<Ref<Vertex>>* nodes);
    // A new graph replaced the previous one. edgeTargets[v][k] is the position that graph vertex v's
    // k-th edge leads to. Both must stay alive and unchanged until the next call or Reset.
    void GraphChanged(const Graph* graph, const std::vector<std::vector<int32_t>>* edgeTargets, Change change);

    // The route from start to finish on the current graph, both positions of existing graph vertices.
    // The same path object comes back for as long as the route stays the same, across graph versions
    // too; a changed route is a new object. Unreachable: the shared empty path.
    const Route& Find(int32_t start, int32_t finish);
    // The length of a path that the last Find handed out, without measuring it again.
    bool LastFoundLength(const std::vector<Ref<Vertex>>* path, float& length) const;

    uint64_t version() const { return _version; }
    // How many searches ran since the last Reset: at most one per start and version.
    uint64_t searchCount() const { return _searchCount; }

private:
    static constexpr int32_t kUnreached = -1;
    static constexpr int32_t kStart = -2;

    struct Tree {
        uint64_t version = 0;             // the graph version these answers hold for
        std::vector<int32_t> previous;    // per position: the node before it, kStart or kUnreached
        std::vector<float> sums;          // per position: the search's distance sum
        std::vector<uint64_t> changedAt;  // per position: the version its route last changed at
        std::vector<uint64_t> builtAt;    // per position: the version routes[i].path was made at
        std::vector<Route> routes;
    };

    Tree& TreeFrom(int32_t start);
    bool StillHolds(const Tree& tree) const;
    void Search(Tree& tree, int32_t start);
    int32_t PositionOfPrevious(int32_t vertex, const GraphVertex* previous) const;

    const std::vector<Ref<Vertex>>* _nodes = nullptr;
    const Graph* _graph = nullptr;
    const std::vector<std::vector<int32_t>>* _edgeTargets = nullptr;
    std::unique_ptr<DijkstraAlgorithm> _search;
    uint64_t _version = 0;
    std::vector<Change> _changes;  // _changes[v - 1] made version v
    std::vector<std::unique_ptr<Tree>> _trees;
    const Route* _lastFound = nullptr;
    uint64_t _searchCount = 0;
    Route _noRoute;
    std::vector<uint8_t> _state;  // scratch of Search
    std::vector<int32_t> _chain;  // scratch of Search and Find
    std::vector<int32_t> _stack;  // scratch of Search
};

}  // namespace hive
