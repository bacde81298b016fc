#include "map/graph.h"

#include <algorithm>
#include <utility>

namespace hive {

GraphVertex& Graph::AddVertex(const std::string& vertexName) {
    GraphVertex& vertex = *_vertices.emplace_back(std::make_unique<GraphVertex>(vertexName));
    vertex._index = _vertices.size() - 1;
    // emplace keeps an existing entry, so a repeated name still finds the first vertex.
    _firstByName.emplace(vertexName, &vertex);
    return vertex;
}

GraphVertex* Graph::FindVertex(const std::string& vertexName) {
    auto found = _firstByName.find(vertexName);
    return found == _firstByName.end() ? nullptr : found->second;
}

const GraphVertex* Graph::FindVertex(const std::string& vertexName) const {
    auto found = _firstByName.find(vertexName);
    return found == _firstByName.end() ? nullptr : found->second;
}

void Graph::AddEdge(const std::string& firstName, const std::string& secondName, float weight) {
    GraphVertex* first = FindVertex(firstName);
    GraphVertex* second = FindVertex(secondName);
    if (first == nullptr || second == nullptr) return;
    first->AddEdge(*second, weight);
    second->AddEdge(*first, weight);
}

namespace {

// Min-heap order on (sum, graph position): the heap's top is the entry a front-to-back scan for
// the strictly smallest sum would pick. Sums are never NaN (a NaN candidate never wins the strict
// comparison that stores it), so this is a strict weak order.
struct SettlesLater {
    template <typename Entry>
    bool operator()(const Entry& a, const Entry& b) const {
        if (a.sum != b.sum) return a.sum > b.sum;
        return a.index > b.index;
    }
};

}  // namespace

std::vector<std::string> DijkstraAlgorithm::FindShortestPath(const std::string& startName,
                                                             const std::string& finishName) {
    return FindShortestPath(_graph->FindVertex(startName), _graph->FindVertex(finishName));
}

std::vector<std::string> DijkstraAlgorithm::FindShortestPath(const GraphVertex* startVertex,
                                                             const GraphVertex* finishVertex) {
    if (!SearchFrom(startVertex)) return {};
    return PathTo(finishVertex);
}

bool DijkstraAlgorithm::SearchFrom(const std::string& startName) {
    return SearchFrom(_graph->FindVertex(startName));
}

bool DijkstraAlgorithm::SearchFrom(const GraphVertex* startVertex) {
    InitInfo();
    _searchStart = nullptr;
    GraphVertexInfo* startInfo = GetVertexInfo(startVertex);
    if (startInfo == nullptr) return false;
    _searchStart = startVertex;

    startInfo->EdgesWeightSum = 0.f;
    _heap.push_back({0.f, static_cast<uint32_t>(startVertex->_index)});
    // Every vertex whose sum drops below the unreached value gets an entry, so the heap always
    // holds the current sum of every reached, unsettled vertex; older entries carry larger sums.
    while (!_heap.empty()) {
        std::pop_heap(_heap.begin(), _heap.end(), SettlesLater{});
        const HeapEntry entry = _heap.back();
        _heap.pop_back();
        GraphVertexInfo& info = _infos[entry.index];
        if (!info.IsUnvisited || info.EdgesWeightSum != entry.sum) continue;
        SetSumToNextVertex(info);
    }
    return true;
}

std::vector<std::string> DijkstraAlgorithm::PathTo(const GraphVertex* finishVertex) const {
    if (_searchStart == nullptr) return {};
    return GetPath(_searchStart, finishVertex);
}

std::vector<std::string> DijkstraAlgorithm::PathTo(const std::string& finishName) const {
    return PathTo(_graph->FindVertex(finishName));
}

GraphVertexInfo* DijkstraAlgorithm::FindUnvisitedVertexWithMinSum() {
    GraphVertexInfo* best = nullptr;
    float bestSum = GraphVertexInfo::kUnreachedSum;
    for (GraphVertexInfo& info : _infos) {
        if (info.IsUnvisited && info.EdgesWeightSum < bestSum) {
            best = &info;
            bestSum = info.EdgesWeightSum;
        }
    }
    return best;
}

void DijkstraAlgorithm::InitInfo() {
    _infos.clear();
    _heap.clear();
    const auto& vertices = _graph->Vertices();
    _infos.reserve(vertices.size());
    for (const auto& vertex : vertices) _infos.emplace_back(*vertex);
}

GraphVertexInfo* DijkstraAlgorithm::GetVertexInfo(const GraphVertex* vertex) {
    return const_cast<GraphVertexInfo*>(std::as_const(*this).GetVertexInfo(vertex));
}

const GraphVertexInfo* DijkstraAlgorithm::GetVertexInfo(const GraphVertex* vertex) const {
    if (vertex == nullptr) return nullptr;
    // The identity check turns away a vertex of another graph that happens to share the position.
    const size_t index = vertex->_index;
    if (index >= _infos.size() || _infos[index].Vertex != vertex) return nullptr;
    return &_infos[index];
}

void DijkstraAlgorithm::SetSumToNextVertex(GraphVertexInfo& info) {
    info.IsUnvisited = false;
    for (const GraphEdge& edge : info.Vertex->Edges()) {
        GraphVertexInfo* target = GetVertexInfo(&edge.ConnectedVertex());
        // An edge made by hand towards a vertex outside this graph leads nowhere.
        if (target == nullptr) continue;
        // Read the sum afresh for each edge: a loop edge may have just lowered it.
        const float candidate = info.EdgesWeightSum + edge.EdgeWeight();
        if (target->EdgesWeightSum > candidate) {
            target->EdgesWeightSum = candidate;
            target->PreviousVertex = info.Vertex;
            // Settled vertices are updated too but never settled again.
            if (target->IsUnvisited) {
                _heap.push_back({candidate, static_cast<uint32_t>(target->Vertex->_index)});
                std::push_heap(_heap.begin(), _heap.end(), SettlesLater{});
            }
        }
    }
}

std::vector<std::string> DijkstraAlgorithm::GetPath(const GraphVertex* startVertex,
                                                    const GraphVertex* endVertex) const {
    if (GetVertexInfo(endVertex) == nullptr) return {};
    std::vector<std::string> path;
    const GraphVertex* current = endVertex;
    for (;;) {
        path.push_back(current->Name());
        if (current == startVertex) {
            std::reverse(path.begin(), path.end());
            return path;
        }
        // A route visits each vertex once. A longer chain has closed a loop of predecessors,
        // which only a negative weight can make; walking it would never end.
        if (path.size() >= _infos.size()) return {};
        current = GetVertexInfo(current)->PreviousVertex;
        if (current == nullptr) return {};
    }
}

}  // namespace hive
