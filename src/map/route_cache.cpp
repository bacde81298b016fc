#include "map/route_cache.h"

#include <algorithm>

namespace hive {

void RouteCache::Reset(const std::vector<Ref<Vertex>>* nodes) {
    _nodes = nodes;
    _graph = nullptr;
    _edgeTargets = nullptr;
    _search.reset();
    _version = 0;
    _changes.clear();
    _trees.clear();
    _lastFound = nullptr;
    _searchCount = 0;
}

void RouteCache::GraphChanged(const Graph* graph, const std::vector<std::vector<int32_t>>* edgeTargets,
                              Change change) {
    _graph = graph;
    _edgeTargets = edgeTargets;
    _search = graph ? std::make_unique<DijkstraAlgorithm>(*graph) : nullptr;
    ++_version;
    _changes.push_back(change);
}

RouteCache::Tree& RouteCache::TreeFrom(int32_t start) {
    if (_trees.size() <= static_cast<size_t>(start)) _trees.resize(static_cast<size_t>(start) + 1);
    std::unique_ptr<Tree>& tree = _trees[static_cast<size_t>(start)];
    if (!tree) {
        const size_t n = _graph->Vertices().size();
        tree = std::make_unique<Tree>();
        tree->previous.assign(n, kUnreached);
        tree->sums.assign(n, GraphVertexInfo::kUnreachedSum);
        tree->changedAt.assign(n, 0);
        tree->builtAt.assign(n, 0);
        tree->routes.assign(n, Route{});
    }
    return *tree;
}

// Whether every connection added since the tree's version leaves a fresh search from its start
// exactly as it was, predecessors and tie-breaks included. Two cases are safe:
//   - neither end is reached: the start's part of the graph did not change at all;
//   - both ends are reached and the new edge is strictly longer than the difference of their sums,
//     both ways. Its candidate sums then lie strictly above the final sum of the other end, so it
//     never sets a final predecessor: at most it lowers the other end's sum for a while, and that end
//     still gets its final sum, from the same predecessor, before anything can settle it at the
//     higher one. All other relaxations and the settling order stay as they were.
// A candidate equal to the other end's sum is not safe: it can win a tie that went elsewhere before.
bool RouteCache::StillHolds(const Tree& tree) const {
    if (tree.version == 0 || tree.previous.size() != _graph->Vertices().size()) return false;
    for (uint64_t v = tree.version + 1; v <= _version; ++v) {
        const Change& change = _changes[v - 1];
        if (!(change.weight > 0)) continue;
        const size_t a = static_cast<size_t>(change.first);
        const size_t b = static_cast<size_t>(change.second);
        if (a >= tree.previous.size() || b >= tree.previous.size()) return false;
        const bool reachedA = tree.previous[a] != kUnreached;
        const bool reachedB = tree.previous[b] != kUnreached;
        if (!reachedA && !reachedB) continue;
        if (reachedA && reachedB && tree.sums[a] + change.weight > tree.sums[b] &&
            tree.sums[b] + change.weight > tree.sums[a]) {
            continue;
        }
        return false;
    }
    return true;
}

int32_t RouteCache::PositionOfPrevious(int32_t vertex, const GraphVertex* previous) const {
    // Every edge goes both ways, so the predecessor is among the vertex's own edges.
    const GraphVertex& v = *_graph->Vertices()[static_cast<size_t>(vertex)];
    const std::vector<int32_t>& targets = (*_edgeTargets)[static_cast<size_t>(vertex)];
    const std::vector<GraphEdge>& edges = v.Edges();
    for (size_t k = 0; k < edges.size() && k < targets.size(); ++k) {
        if (&edges[k].ConnectedVertex() == previous) return targets[k];
    }
    return kUnreached;
}

void RouteCache::Search(Tree& tree, int32_t start) {
    ++_searchCount;
    const auto& vertices = _graph->Vertices();
    const size_t n = vertices.size();
    _search->SearchFrom(vertices[static_cast<size_t>(start)].get());
    const std::vector<GraphVertexInfo>& infos = _search->Infos();

    // New predecessors into _chain, old ones stay in tree.previous until every route is compared.
    _chain.assign(n, kUnreached);
    for (size_t i = 0; i < n && i < infos.size(); ++i) {
        const GraphVertexInfo& info = infos[i];
        if (static_cast<int32_t>(i) == start) {
            _chain[i] = kStart;
        } else if (info.PreviousVertex != nullptr && info.EdgesWeightSum != GraphVertexInfo::kUnreachedSum) {
            _chain[i] = PositionOfPrevious(static_cast<int32_t>(i), info.PreviousVertex);
        }
    }

    // A route is unchanged when its last step is and the route to that step's node is too.
    enum : uint8_t { kUnknown, kSame, kChanged, kVisiting };
    _state.assign(n, kUnknown);
    std::vector<int32_t>& stack = _stack;
    stack.clear();
    for (size_t i = 0; i < n; ++i) {
        int32_t u = static_cast<int32_t>(i);
        while (_state[static_cast<size_t>(u)] == kUnknown) {
            const int32_t p = _chain[static_cast<size_t>(u)];
            if (p != tree.previous[static_cast<size_t>(u)]) {
                _state[static_cast<size_t>(u)] = kChanged;
            } else if (p < 0) {
                _state[static_cast<size_t>(u)] = kSame;
            } else {
                _state[static_cast<size_t>(u)] = kVisiting;
                stack.push_back(u);
                u = p;
                continue;
            }
            break;
        }
        // A loop of predecessors (never made by non-negative weights) counts as changed.
        const uint8_t reached = _state[static_cast<size_t>(u)];
        const uint8_t result = reached == kVisiting ? static_cast<uint8_t>(kChanged) : reached;
        while (!stack.empty()) {
            _state[static_cast<size_t>(stack.back())] = result;
            stack.pop_back();
        }
    }

    for (size_t i = 0; i < n; ++i) {
        if (_state[i] == kChanged) tree.changedAt[i] = _version;
        tree.previous[i] = _chain[i];
        tree.sums[i] = i < infos.size() ? infos[i].EdgesWeightSum : GraphVertexInfo::kUnreachedSum;
    }
    tree.version = _version;
}

const RouteCache::Route& RouteCache::Find(int32_t start, int32_t finish) {
    _lastFound = nullptr;
    if (!_graph || !_search || start < 0 || finish < 0) return _noRoute;
    const size_t n = _graph->Vertices().size();
    if (static_cast<size_t>(start) >= n || static_cast<size_t>(finish) >= n) return _noRoute;

    Tree& tree = TreeFrom(start);
    if (tree.version != _version) {
        if (StillHolds(tree)) {
            tree.version = _version;
        } else {
            Search(tree, start);
        }
    }
    const size_t f = static_cast<size_t>(finish);
    if (tree.previous[f] == kUnreached) return _noRoute;

    Route& route = tree.routes[f];
    if (route.path == EmptyPath() || tree.builtAt[f] < tree.changedAt[f]) {
        _chain.clear();
        for (int32_t u = finish; u >= 0 && _chain.size() <= n; u = tree.previous[static_cast<size_t>(u)]) {
            _chain.push_back(u);
        }
        if (_chain.back() != start || _chain.size() > n) return _noRoute;
        std::vector<Ref<Vertex>> vertexes;
        vertexes.reserve(_chain.size());
        for (auto it = _chain.rbegin(); it != _chain.rend(); ++it) vertexes.push_back((*_nodes)[static_cast<size_t>(*it)]);
        route.path = MakePath(std::move(vertexes));
        route.length = PathDistance(*route.path);
        tree.builtAt[f] = _version;
    }
    _lastFound = &route;
    return route;
}

bool RouteCache::LastFoundLength(const std::vector<Ref<Vertex>>* path, float& length) const {
    if (!_lastFound || _lastFound->path.get() != path) return false;
    length = _lastFound->length;
    return true;
}

}  // namespace hive
