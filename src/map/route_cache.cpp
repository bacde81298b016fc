#include "map/route_cache.h"

#include <algorithm>

#include "map/vertex.h"

namespace hive {

namespace {

// Below this, sums of whole-number weights are exact in a float, and every edge makes a sum grow.
constexpr float kExactLimit = 8388608.f;  // 2^23

enum : uint8_t { kUnknown, kSame, kChanged, kVisiting };

}  // namespace

void RouteCache::Reset(const std::vector<Ref<Vertex>>* nodes, bool exactUpdates,
                       std::function<SearchGraph()> source) {
    _nodes = nodes;
    _exactUpdates = exactUpdates;
    _source = std::move(source);
    _nodeCount = nodes ? nodes->size() : 0;
    _version = 0;
    _changes.clear();
    _adjacent.assign(nodes ? nodes->size() : 0, {});
    _trees.clear();
    _lastFound = nullptr;
    _lastStart = -1;
    _lastTree = nullptr;
    _searchCount = 0;
    _pathCount = 0;
    _positions.clear();
    if (nodes) {
        for (const Ref<Vertex>& ref : *nodes) {
            const Vertex* vertex = ref.get();
            _positions.push_back(vertex ? vertex->transform().position() : Vec3(0));
        }
    }
}

void RouteCache::GraphChanged(Change change) {
    ++_version;
    _changes.push_back(change);
    const size_t a = static_cast<size_t>(change.first);
    const size_t b = static_cast<size_t>(change.second);
    if (change.weight > 0 && a != b && a < _adjacent.size() && b < _adjacent.size()) {
        _adjacent[a].push_back({change.second, change.weight, _version});
        _adjacent[b].push_back({change.first, change.weight, _version});
    }
}

RouteCache::Tree& RouteCache::TreeFrom(int32_t start) {
    if (_trees.size() <= static_cast<size_t>(start)) _trees.resize(static_cast<size_t>(start) + 1);
    std::unique_ptr<Tree>& tree = _trees[static_cast<size_t>(start)];
    if (!tree) {
        tree = std::make_unique<Tree>();
        tree->nodes.resize(_nodeCount);
        tree->routes.resize(_nodeCount, Route{nullptr, 0, false});
    }
    return *tree;
}

const RouteCache::Route& RouteCache::FindSlow(int32_t start, int32_t finish) {
    _lastFound = nullptr;
    if (_version == 0 || start < 0 || finish < 0) return _noRoute;
    if (static_cast<size_t>(start) >= _nodeCount || static_cast<size_t>(finish) >= _nodeCount)
        return _noRoute;

    Tree& tree = TreeFrom(start);
    if (tree.version != _version && !CatchUp(tree, start)) Search(tree, start);
    _lastStart = start;
    _lastTree = &tree;
    Route& route = tree.routes[static_cast<size_t>(finish)];
    if (!route.path) MakeRoute(tree, start, finish);
    _lastFound = &route;
    return route;
}

const RouteCache::Route& RouteCache::MakeRoute(Tree& tree, int32_t start, int32_t finish) {
    Route& route = tree.routes[static_cast<size_t>(finish)];
    const size_t n = tree.nodes.size();
    // The sum is PathDistance's, from the last leg backwards, of the legs measured when the
    // predecessors were chosen.
    float length = 0;
    _chain.clear();
    for (int32_t u = finish; u >= 0 && _chain.size() <= n; u = tree.nodes[static_cast<size_t>(u)].previous) {
        _chain.push_back(u);
        length += tree.nodes[static_cast<size_t>(u)].leg;
    }
    if (_chain.empty() || _chain.back() != start || _chain.size() > n) {
        route = _noRoute;
        return route;
    }
    std::vector<Ref<Vertex>> vertexes;
    vertexes.reserve(_chain.size());
    for (auto it = _chain.rbegin(); it != _chain.rend(); ++it)
        vertexes.push_back((*_nodes)[static_cast<size_t>(*it)]);
    route.path = MakePath(std::move(vertexes));
    route.length = length;
    route.reachable = true;
    ++_pathCount;
    return route;
}

// Brings a searched tree up to the current version one connection at a time; false when a search
// is needed instead.
//
// Why an update gives exactly the search's answer: every weight is a whole number of at least 1 and
// every sum stays below kExactLimit, so sums are exact and grow along every edge. Then the search
// settles the nodes in order of (distance, position) - all nodes at one distance already carry it
// when the first of them is settled, and nothing can reach that distance later - and a node's
// predecessor is the neighbour whose relaxation first offered its final sum: among the neighbours p
// with sum(p) + weight == sum(node), the one with the smallest (sum(p), position). Edge order plays
// no part. So the answer depends on the distances alone, and an update only has to lower the sums
// that drop and pick the predecessor again wherever a sum or a neighbour's sum changed.
bool RouteCache::CatchUp(Tree& tree, int32_t start) {
    if (tree.version == 0) return false;
    for (uint64_t v = tree.version + 1; v <= _version; ++v) {
        if (!ApplyExactly(tree, start, _changes[v - 1], v)) return false;
    }
    tree.version = _version;
    return true;
}

bool RouteCache::ApplyExactly(Tree& tree, int32_t start, const Change& change, uint64_t version) {
    if (!(change.weight > 0)) return true;
    const size_t n = tree.nodes.size();
    const size_t a = static_cast<size_t>(change.first);
    const size_t b = static_cast<size_t>(change.second);
    if (a >= n || b >= n) return false;
    Node& nodeA = tree.nodes[a];
    Node& nodeB = tree.nodes[b];
    const bool reachedA = nodeA.previous != kUnreached;
    const bool reachedB = nodeB.previous != kUnreached;
    // The start's part of the graph did not change at all.
    if (!reachedA && !reachedB) return true;
    const float w = change.weight;

    if (!_exactUpdates) {
        // Several nodes share graph vertices: only the case that changes nothing is known. An edge
        // strictly longer than the difference of its ends' sums never offers a final sum.
        return reachedA && reachedB && nodeA.sum + w > nodeB.sum && nodeB.sum + w > nodeA.sum;
    }
    if (a == b || w >= kExactLimit || (reachedA && nodeA.sum >= kExactLimit) ||
        (reachedB && nodeB.sum >= kExactLimit)) {
        return false;
    }

    if (_stamp.size() != n) {
        _stamp.assign(n, 0);
        _stampValue = 0;
    }
    const auto later = [](const Entry& x, const Entry& y) {
        return x.sum != y.sum ? x.sum > y.sum : x.node > y.node;
    };

    // Lower the sums that the new edge shortens, outwards from its far end.
    const uint64_t lowered = ++_stampValue;
    _touched.clear();
    _heap.clear();
    const auto lower = [&](int32_t node, float sum) {
        tree.nodes[static_cast<size_t>(node)].sum = sum;
        _heap.push_back({sum, node});
        std::push_heap(_heap.begin(), _heap.end(), later);
        if (_stamp[static_cast<size_t>(node)] != lowered) {
            _stamp[static_cast<size_t>(node)] = lowered;
            _touched.push_back(node);
        }
    };
    if (reachedA && nodeA.sum + w < nodeB.sum) {
        lower(change.second, nodeA.sum + w);
    } else if (reachedB && nodeB.sum + w < nodeA.sum) {
        lower(change.first, nodeB.sum + w);
    }
    while (!_heap.empty()) {
        std::pop_heap(_heap.begin(), _heap.end(), later);
        const Entry entry = _heap.back();
        _heap.pop_back();
        if (entry.sum != tree.nodes[static_cast<size_t>(entry.node)].sum) continue;
        for (const Edge& edge : _adjacent[static_cast<size_t>(entry.node)]) {
            if (edge.version > version) continue;
            const float candidate = entry.sum + edge.weight;
            if (candidate < tree.nodes[static_cast<size_t>(edge.target)].sum) {
                if (candidate >= kExactLimit) return false;
                lower(edge.target, candidate);
            }
        }
    }

    // Pick the predecessor again where the offers may have changed.
    const uint64_t listed = ++_stampValue;
    _repicked.clear();
    const auto list = [&](int32_t node) {
        if (_stamp[static_cast<size_t>(node)] == listed) return;
        _stamp[static_cast<size_t>(node)] = listed;
        _repicked.push_back(node);
    };
    list(change.first);
    list(change.second);
    for (size_t k = 0; k < _touched.size(); ++k) {
        const int32_t node = _touched[k];
        list(node);
        for (const Edge& edge : _adjacent[static_cast<size_t>(node)]) {
            if (edge.version <= version) list(edge.target);
        }
    }
    _chain.clear();
    for (const int32_t r : _repicked) {
        Node& node = tree.nodes[static_cast<size_t>(r)];
        if (r == start || node.sum == GraphVertexInfo::kUnreachedSum) continue;
        int32_t best = kUnreached;
        float bestSum = 0;
        for (const Edge& edge : _adjacent[static_cast<size_t>(r)]) {
            if (edge.version > version) continue;
            const Node& from = tree.nodes[static_cast<size_t>(edge.target)];
            if (from.sum == GraphVertexInfo::kUnreachedSum || from.sum + edge.weight != node.sum) continue;
            if (best == kUnreached || from.sum < bestSum || (from.sum == bestSum && edge.target < best)) {
                best = edge.target;
                bestSum = from.sum;
            }
        }
        if (best == kUnreached) return false;  // a reached node always has one; search to be safe
        if (best != node.previous) {
            node.previous = best;
            node.leg = Leg(best, r);
            _chain.push_back(r);
        }
    }
    if (!_chain.empty()) DropChangedRoutes(tree, version);
    return true;
}

// _chain holds the nodes whose predecessor just changed: their routes, and every route through
// them, are dropped, to be made anew when next asked. A node's predecessor is always a neighbour,
// so the routes through a node are found by walking to the neighbours that name it as theirs.
void RouteCache::DropChangedRoutes(Tree& tree, uint64_t version) {
    const size_t n = tree.nodes.size();
    if (_stamp.size() != n) {
        _stamp.assign(n, 0);
        _stampValue = 0;
    }
    const uint64_t marked = ++_stampValue;
    std::vector<int32_t>& queue = _repicked;
    queue.clear();
    for (const int32_t node : _chain) {
        if (_stamp[static_cast<size_t>(node)] == marked) continue;
        _stamp[static_cast<size_t>(node)] = marked;
        queue.push_back(node);
    }
    for (size_t k = 0; k < queue.size(); ++k) {
        const int32_t node = queue[k];
        tree.routes[static_cast<size_t>(node)].path = nullptr;
        for (const Edge& edge : _adjacent[static_cast<size_t>(node)]) {
            if (edge.version > version || _stamp[static_cast<size_t>(edge.target)] == marked) continue;
            if (tree.nodes[static_cast<size_t>(edge.target)].previous != node) continue;
            _stamp[static_cast<size_t>(edge.target)] = marked;
            queue.push_back(edge.target);
        }
    }
}

// The same for a tree that a search has just replaced wholesale, whose edges may include some the
// adjacency walk would miss (repeated names share graph vertices): every node's route is checked.
void RouteCache::DropChangedRoutesEverywhere(Tree& tree, int32_t start) {
    const size_t n = tree.nodes.size();
    _state.assign(n, kUnknown);
    for (const int32_t node : _chain) _state[static_cast<size_t>(node)] = kChanged;
    if (_state[static_cast<size_t>(start)] == kUnknown) _state[static_cast<size_t>(start)] = kSame;
    std::vector<int32_t>& walk = _repicked;
    for (size_t i = 0; i < n; ++i) {
        walk.clear();
        int32_t u = static_cast<int32_t>(i);
        while (_state[static_cast<size_t>(u)] == kUnknown) {
            const int32_t p = tree.nodes[static_cast<size_t>(u)].previous;
            if (p < 0) {
                _state[static_cast<size_t>(u)] = kSame;
                break;
            }
            _state[static_cast<size_t>(u)] = kVisiting;
            walk.push_back(u);
            u = p;
        }
        // A loop of predecessors (never made by positive weights) counts as changed.
        const uint8_t reached = _state[static_cast<size_t>(u)];
        const uint8_t result = reached == kVisiting ? static_cast<uint8_t>(kChanged) : reached;
        for (const int32_t w : walk) _state[static_cast<size_t>(w)] = result;
    }
    for (size_t i = 0; i < n; ++i) {
        if (_state[i] == kChanged) tree.routes[i].path = nullptr;
    }
}

int32_t RouteCache::PositionOfPrevious(const SearchGraph& graph, int32_t vertex,
                                       const GraphVertex* previous) {
    // Every edge goes both ways, so the predecessor is among the vertex's own edges.
    const GraphVertex& v = *graph.graph->Vertices()[static_cast<size_t>(vertex)];
    const std::vector<int32_t>& targets = (*graph.edgeTargets)[static_cast<size_t>(vertex)];
    const std::vector<GraphEdge>& edges = v.Edges();
    for (size_t k = 0; k < edges.size() && k < targets.size(); ++k) {
        if (&edges[k].ConnectedVertex() == previous) return targets[k];
    }
    return kUnreached;
}

void RouteCache::Search(Tree& tree, int32_t start) {
    ++_searchCount;
    const SearchGraph graph = _source ? _source() : SearchGraph{};
    const size_t n = tree.nodes.size();
    if (!graph.graph || !graph.edgeTargets || graph.graph->Vertices().size() != n) {
        // The island graph always has its graph by now; without one nothing is reachable.
        tree.nodes.assign(n, Node{});
        tree.routes.assign(n, Route{nullptr, 0, false});
        tree.version = _version;
        return;
    }
    DijkstraAlgorithm search(*graph.graph);
    search.SearchFrom(graph.graph->Vertices()[static_cast<size_t>(start)].get());
    const std::vector<GraphVertexInfo>& infos = search.Infos();

    _chain.clear();
    for (size_t i = 0; i < n; ++i) {
        int32_t previous = kUnreached;
        float sum = GraphVertexInfo::kUnreachedSum;
        if (i < infos.size()) {
            const GraphVertexInfo& info = infos[i];
            sum = info.EdgesWeightSum;
            if (static_cast<int32_t>(i) == start) {
                previous = kStart;
            } else if (info.PreviousVertex != nullptr && sum != GraphVertexInfo::kUnreachedSum) {
                previous = PositionOfPrevious(graph, static_cast<int32_t>(i), info.PreviousVertex);
            }
        }
        Node& node = tree.nodes[i];
        if (previous == kUnreached) sum = GraphVertexInfo::kUnreachedSum;
        if (previous != node.previous) _chain.push_back(static_cast<int32_t>(i));
        node.previous = previous;
        node.sum = sum;
        node.leg = previous >= 0 ? Leg(previous, static_cast<int32_t>(i)) : 0.f;
    }
    tree.version = _version;
    if (!_chain.empty()) DropChangedRoutesEverywhere(tree, start);
}

}  // namespace hive
