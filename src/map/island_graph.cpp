#include "map/island_graph.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "map/node_occupant.h"
#include "platform/math.h"

namespace hive {

HIVE_REGISTER_COMPONENT(IslandGraph);

namespace {

// Unsigned angle between two directions in degrees; 0 when either has no length. Taken in double
// and rounded once, so a right angle reads exactly 90 and a straight line exactly 180.
float AngleBetween(const Vec3& from, const Vec3& to) {
    const double fromSquared = double(from.x) * from.x + double(from.y) * from.y + double(from.z) * from.z;
    const double toSquared = double(to.x) * to.x + double(to.y) * to.y + double(to.z) * to.z;
    const double denominator = std::sqrt(fromSquared * toSquared);
    if (!(denominator > 0)) return 0;
    const double dot = double(from.x) * to.x + double(from.y) * to.y + double(from.z) * to.z;
    const double cosine = std::clamp(dot / denominator, -1.0, 1.0);
    return static_cast<float>(std::acos(cosine) * (180.0 / 3.14159265358979323846));
}

void InsertSorted(std::vector<int32_t>& list, int32_t value) {
    auto at = std::lower_bound(list.begin(), list.end(), value);
    if (at == list.end() || *at != value) list.insert(at, value);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void IslandGraph::OnCreate() {
    Initialise();
}

void IslandGraph::OnEnable() {
    SubscribeToSelector();
}

void IslandGraph::OnDisable() {
    _twoVertexSelectedSubscription.Reset();
    _vertexConnectedSubscription.Reset();
}

void IslandGraph::SubscribeToSelector() {
    // The vertex selector is the only source of dragged and bought pairs in play. An island without
    // one still takes replays.
    ConnectionInput* selector = _vertexSelector.get();
    if (!selector) return;
    _twoVertexSelectedSubscription = selector->TwoVertexSelected.Subscribe(
        [this](Vertex* vertex1, Vertex* vertex2) { OnTwoVertexSelected(vertex1, vertex2); });
    _vertexConnectedSubscription = selector->VertexConnected.Subscribe(
        [this](VertexPair pairOfVertex) { OnVertexConnected(pairOfVertex); });
}

// Names and positions are taken once: nodes are scene objects that keep both for the island's life.
void IslandGraph::Initialise() {
    _initialised = true;
    _nodeCount = _vertexes.size();
    const size_t n = _nodeCount;
    _names.assign(n, std::string());
    _graphPosition.assign(n, -1);
    _positionBySlot.clear();
    _firstByName.clear();
    _lastByName.clear();
    _namesUnique = true;
    for (size_t i = 0; i < n; ++i) {
        const int32_t position = static_cast<int32_t>(i);
        _graphPosition[i] = position;
        Vertex* vertex = _vertexes[i].get();
        if (!vertex) continue;
        _names[i] = vertex->name();
        auto [first, inserted] = _firstByName.emplace(_names[i], position);
        if (!inserted) {
            _namesUnique = false;
            _graphPosition[i] = first->second;
        }
        _lastByName[_names[i]] = position;
        const uint32_t slot = vertex->id().index;
        if (_positionBySlot.size() <= slot) _positionBySlot.resize(slot + 1);
        if (_positionBySlot[slot].position < 0) _positionBySlot[slot] = {position, vertex->id().generation};
    }
    _graphMatrix.assign(n * n, 0.f);
    _neighbours.assign(n, {});
    _isLinked.assign(n, 0);
    _linkedAhead.assign(n, LinkedAhead{});
    _linkedVertexes.clear();
    _newConnections.clear();
    _connections.clear();
    _hasGraph = false;
    _graphStale = false;
    _currentGraph.reset();
    _edgeTargets.clear();
    _routes.Reset(&_vertexes, _namesUnique, [this] {
        return RouteCache::SearchGraph{CurrentGraph(), &_edgeTargets};
    });
}

int32_t IslandGraph::GraphPositionByName(const Vertex* vertex) const {
    if (!vertex) return -1;
    // Not one of the island's nodes, but the graph knows nodes by name.
    auto found = _firstByName.find(vertex->name());
    return found == _firstByName.end() ? -1 : found->second;
}

// ---------------------------------------------------------------- validity

bool IslandGraph::IsCorrectConnection(const VertexPair& pairOfVertex) const {
    const int32_t i = PositionOf(pairOfVertex.first.get());
    const int32_t j = PositionOf(pairOfVertex.second.get());
    if (i < 0 || j < 0) return false;
    if (Weight(i, j) != 0 || Weight(j, i) != 0) return false;
    return !CheckClosedZoneIntersection(pairOfVertex);
}

bool IslandGraph::CheckClosedZoneIntersection(const VertexPair& pairOfVertex) const {
    const Vertex* first = pairOfVertex.first.get();
    const Vertex* second = pairOfVertex.second.get();
    if (!first || !second) return true;
    return !IsOpenEnd(*second) || !first->IsSelectable();
}

bool IslandGraph::IsOpenEnd(const Vertex& node) const {
    // Flower zones (open once bought) and hives (open while selectable) decide, in the order they
    // came to the node; a node that carries neither is always open. A cleared zone still stands
    // on its node until the frame ends, beside its new hive, and leaves the answer to the hive.
    for (const auto& component : node.gameObject().components())
        if (const auto* occupant = dynamic_cast<const INodeOccupant*>(component.get()))
            if (const std::optional<bool> open = occupant->AcceptsConnectionEnd(node)) return *open;
    return true;
}

// ---------------------------------------------------------------- segmenting a drag

void IslandGraph::OnTwoVertexSelected(Vertex* vertex1, Vertex* vertex2) {
    _newConnections.clear();
    if (!vertex1 || !vertex2) return;
    MakeCorrectPath(vertex1, vertex2, 0, _newConnections);
    ShowPreview(_newConnections);
}

// Splits a → b at the node nearest its midpoint while that node sees the two ends at more than the
// threshold angle. Each part is then shorter than the segment it came from, so on any island the
// splitting ends; the depth and size guards only stop a degenerate island (nodes on top of each
// other, a threshold far below 90 degrees) from running away, and leave such a segment whole.
void IslandGraph::MakeCorrectPath(Vertex* vertex1, Vertex* vertex2, int depth,
                                  std::vector<Ref<Vertex>>& out) const {
    const Vec3 a = vertex1->transform().position();
    const Vec3 b = vertex2->transform().position();
    const size_t guard = std::max<size_t>(_nodeCount, 8);
    if (static_cast<size_t>(depth) < guard && out.size() < 4 * guard) {
        if (Vertex* closest = GetClosestVertex((a + b) * 0.5f)) {
            const Vec3 c = closest->transform().position();
            if (AngleBetween(a - c, b - c) > _maxAngleBetweenVertexes) {
                MakeCorrectPath(vertex1, closest, depth + 1, out);
                MakeCorrectPath(closest, vertex2, depth + 1, out);
                return;
            }
        }
    }
    out.emplace_back(vertex1);
    out.emplace_back(vertex2);
}

Vertex* IslandGraph::GetClosestVertex(const Vec3& point) const {
    Vertex* best = nullptr;
    float bestDistance = FLT_MAX;
    for (const Ref<Vertex>& ref : _vertexes) {
        Vertex* vertex = ref.get();
        if (!vertex) continue;
        const float distance = PointDistance(point, vertex->transform().position());
        if (distance < bestDistance) {
            best = vertex;
            bestDistance = distance;
        }
    }
    return best;
}

// ---------------------------------------------------------------- accepting a connection

void IslandGraph::OnVertexConnected(const VertexPair& pairOfVertex) {
    if (!_initialised) Initialise();
    Vertex* first = pairOfVertex.first.get();
    Vertex* second = pairOfVertex.second.get();
    const int32_t i = PositionOf(first);
    const int32_t j = PositionOf(second);
    if (!IsCorrectConnection(pairOfVertex)) return;

    if (!isLoadConnection) LogConnection(pairOfVertex);
    _connections.push_back(pairOfVertex);
    DrawLine(pairOfVertex);
    TryAddToLinkedVertexes(first);
    TryAddToLinkedVertexes(second);
    first->LinkVertex(second);
    second->LinkVertex(first);

    const float weight = CalculateWeight(*first, *second);
    RouteCache::Change change;
    change.first = _graphPosition[static_cast<size_t>(i)];
    change.second = _graphPosition[static_cast<size_t>(j)];
    change.weight = weight > 0 ? weight : 0.f;
    _graphMatrix[static_cast<size_t>(i) * _nodeCount + j] = weight;
    _graphMatrix[static_cast<size_t>(j) * _nodeCount + i] = weight;
    // Nodes less than a unit apart weigh 0, which the matrix cannot tell from no connection: no edge,
    // and the pair stays connectable. The data check keeps nodes farther apart.
    if (weight > 0) {
        InsertSorted(_neighbours[static_cast<size_t>(i)], j);
        InsertSorted(_neighbours[static_cast<size_t>(j)], i);
    }
    RebuildGraph(change);
    DoVertexesAction();
}

void IslandGraph::TryAddToLinkedVertexes(Vertex* vertex) {
    const int32_t position = PositionOf(vertex);
    if (position < 0 || _isLinked[static_cast<size_t>(position)]) return;
    _isLinked[static_cast<size_t>(position)] = 1;
    _linkedVertexes.emplace_back(vertex);
    const size_t count = _linkedVertexes.size();
    const int32_t here = _graphPosition[static_cast<size_t>(position)];
    if (count >= 3) {
        const int32_t behind = PositionOf(_linkedVertexes[count - 3].get());
        if (behind >= 0) _linkedAhead[static_cast<size_t>(behind)].soon = here;
    }
    if (count >= 5) {
        const int32_t behind = PositionOf(_linkedVertexes[count - 5].get());
        if (behind >= 0) _linkedAhead[static_cast<size_t>(behind)].later = here;
    }
    vertex->SetupVertexInGraph(this);
}

float IslandGraph::CalculateWeight(const Vertex& first, const Vertex& second) const {
    return static_cast<float>(TruncToInt(NodeDistance(first, second)));
}

float IslandGraph::ConnectionWeight(const Vertex* first, const Vertex* second) const {
    const int32_t i = PositionOf(first);
    const int32_t j = PositionOf(second);
    return i < 0 || j < 0 ? 0.f : Weight(i, j);
}

// A new graph version. Only searches and checks read the graph itself, and most versions are
// answered from the route cache without one, so the graph is made when it is first read after a
// change: from the matrix as it stands then, which is what a rebuild right now would give.
void IslandGraph::RebuildGraph(RouteCache::Change change) {
    _hasGraph = true;
    _graphStale = true;
    _routes.GraphChanged(change);
}

const Graph* IslandGraph::CurrentGraph() const {
    if (!_hasGraph) return nullptr;
    if (_graphStale) BuildGraph();
    return _currentGraph.get();
}

// A fresh graph from the matrix: one vertex per node in list order, then the connections row by
// row, columns ascending, so each vertex's edges run through its neighbours in list order, which is
// what breaks ties between routes of equal length. With unique names each connection goes in once
// per direction, which searches exactly like the matrix's every-entry walk (its repeats change
// nothing); with repeated names the walk is done literally, every entry onto the first node of
// each name, as the graph's name lookups would.
void IslandGraph::BuildGraph() const {
    auto graph = std::make_unique<Graph>();
    std::vector<GraphVertex*> vertices(_nodeCount);
    for (size_t i = 0; i < _nodeCount; ++i) vertices[i] = &graph->AddVertex(_names[i]);
    _edgeTargets.assign(_nodeCount, {});
    for (size_t i = 0; i < _nodeCount; ++i) {
        for (const int32_t j : _neighbours[i]) {
            if (_namesUnique && static_cast<size_t>(j) < i) continue;
            const float weight = Weight(static_cast<int32_t>(i), j);
            const int32_t a = _graphPosition[i];
            const int32_t b = _graphPosition[static_cast<size_t>(j)];
            vertices[static_cast<size_t>(a)]->AddEdge(*vertices[static_cast<size_t>(b)], weight);
            _edgeTargets[static_cast<size_t>(a)].push_back(b);
            vertices[static_cast<size_t>(b)]->AddEdge(*vertices[static_cast<size_t>(a)], weight);
            _edgeTargets[static_cast<size_t>(b)].push_back(a);
        }
    }
    _currentGraph = std::move(graph);
    _graphStale = false;
}

void IslandGraph::DoVertexesAction() {
    // By index: a hive answering may not add connections, but if one does the list only grows.
    for (size_t k = 0; k < _linkedVertexes.size(); ++k) {
        const Ref<Vertex> linked = _linkedVertexes[k];
        if (Vertex* vertex = linked.get()) vertex->CheckActions();
    }
}

void IslandGraph::LoadConnection(const std::string& firstName, const std::string& secondName) {
    if (!_initialised) Initialise();
    // A save from another build of the island, or a damaged one, may name a node that is not here:
    // that entry is skipped and the rest of the log replays.
    auto first = _lastByName.find(firstName);
    auto second = _lastByName.find(secondName);
    if (first == _lastByName.end() || second == _lastByName.end()) return;
    Vertex* firstVertex = _vertexes[static_cast<size_t>(first->second)].get();
    Vertex* secondVertex = _vertexes[static_cast<size_t>(second->second)].get();
    if (!firstVertex || !secondVertex) return;

    const bool wasLoading = isLoadConnection;
    isLoadConnection = true;
    OnVertexConnected(VertexPair(firstVertex, secondVertex));
    isLoadConnection = wasLoading;
}

void IslandGraph::ReplaceLastFlowerConnection(Vertex* flowerZone) {
    if (flowerZone) RedrawFlowerLines(*flowerZone);
}

// ---------------------------------------------------------------- the game's other parts

void IslandGraph::LogConnection(const VertexPair& pairOfVertex) {
    ConnectionBought.Raise(pairOfVertex);
}

void IslandGraph::DrawLine(const VertexPair& pairOfVertex) {
    if (IConnectionLines* lines = _connectionSpawner.get()) lines->MakeVertexConnection(pairOfVertex);
}

void IslandGraph::RedrawFlowerLines(Vertex& flowerZone) {
    if (IConnectionLines* lines = _connectionSpawner.get()) lines->ReplaceLastFlowerConnection(&flowerZone);
}

void IslandGraph::ShowPreview(const std::vector<Ref<Vertex>>& segments) {
    if (IConnectionPreview* preview = _connectionPreparing.get()) preview->TwoVertexSelected(segments);
}

// ---------------------------------------------------------------- routes

Path IslandGraph::ParsePath(const std::vector<std::string>& path) const {
    std::vector<Ref<Vertex>> vertexes;
    vertexes.reserve(path.size());
    for (const std::string& name : path) {
        auto found = _firstByName.find(name);
        if (found != _firstByName.end()) vertexes.push_back(_vertexes[static_cast<size_t>(found->second)]);
    }
    return MakePath(std::move(vertexes));
}

}  // namespace hive
