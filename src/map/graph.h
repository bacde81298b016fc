#pragma once

// A small weighted graph with named vertices and Dijkstra's shortest path over it. The island
// graph builds one of these after every bought connection (one vertex per node, one undirected
// edge per connection) and asks it which route bees fly. Plain data: no engine, no map types.
//
// Ties decide which of two equally long routes the bees take, so they are part of the game's
// behaviour, not an accident of the implementation:
//   - among unsettled vertices with the same distance, the one added to the graph first is
//     settled first;
//   - a vertex's predecessor changes only on a strictly shorter distance, and a vertex's edges
//     are relaxed in the order they were added, so the first route found keeps the tie.
// The search keeps a binary heap ordered by (distance, position in the graph), which settles
// vertices in exactly the order a front-to-back scan for the smallest distance would.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace hive {

class Graph;
class GraphVertex;

// One direction of a connection. Refers to its target; the graph owns both ends.
class GraphEdge {
  public:
    GraphEdge(const GraphVertex& connectedVertex, float weight)
        : _connectedVertex(&connectedVertex), _edgeWeight(weight) {}

    const GraphVertex& ConnectedVertex() const { return *_connectedVertex; }
    float EdgeWeight() const { return _edgeWeight; }

  private:
    const GraphVertex* _connectedVertex;
    float _edgeWeight;
};

class GraphVertex {
  public:
    explicit GraphVertex(std::string vertexName) : _name(std::move(vertexName)) {}
    // Edges and search records point at vertices, so a vertex never moves.
    GraphVertex(const GraphVertex&) = delete;
    GraphVertex& operator=(const GraphVertex&) = delete;

    const std::string& Name() const { return _name; }
    const std::vector<GraphEdge>& Edges() const { return _edges; }
    std::string ToString() const { return _name; }

    void AddEdge(const GraphVertex& vertex, float edgeWeight) { _edges.emplace_back(vertex, edgeWeight); }
    void AddEdge(const GraphEdge& newEdge) { _edges.push_back(newEdge); }

  private:
    friend class Graph;
    friend class DijkstraAlgorithm;

    static constexpr size_t kNoIndex = std::numeric_limits<size_t>::max();

    std::string _name;
    std::vector<GraphEdge> _edges;
    // Position in the owning graph's Vertices(): lets a search find a vertex's record at once.
    // A vertex made on its own, outside any graph, has none.
    size_t _index = kNoIndex;
};

class Graph {
  public:
    Graph() = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;
    // Moving keeps every vertex where it is, so edges stay valid.
    Graph(Graph&&) = default;
    Graph& operator=(Graph&&) = default;

    // Names may repeat; lookups then find the vertex added first.
    GraphVertex& AddVertex(const std::string& vertexName);
    // The first vertex with exactly this name (case-sensitive), or null.
    GraphVertex* FindVertex(const std::string& vertexName);
    const GraphVertex* FindVertex(const std::string& vertexName) const;
    // Both directions, first to second then second to first. Adds nothing at all unless both
    // names are in the graph.
    void AddEdge(const std::string& firstName, const std::string& secondName, float weight);

    // In the order they were added.
    const std::vector<std::unique_ptr<GraphVertex>>& Vertices() const { return _vertices; }

  private:
    std::vector<std::unique_ptr<GraphVertex>> _vertices;
    std::unordered_map<std::string, GraphVertex*> _firstByName;
};

// Search record of one vertex.
struct GraphVertexInfo {
    // The distance of a vertex that no route from the start has reached yet.
    static constexpr float kUnreachedSum = std::numeric_limits<float>::max();

    explicit GraphVertexInfo(const GraphVertex& vertex) : Vertex(&vertex) {}

    const GraphVertex* Vertex;
    bool IsUnvisited = true;
    float EdgesWeightSum = kUnreachedSum;
    const GraphVertex* PreviousVertex = nullptr;
};

// Shortest paths over one graph, which must outlive it and must not change between a search and
// the paths read from it. One object answers any number of questions in turn.
//
// Asking many finishes from one start: call SearchFrom(start) once, then PathTo(finish) for each.
// FindShortestPath(start, finish) is exactly SearchFrom(start) followed by PathTo(finish): the
// search never stops at the finish, it settles everything the start reaches, so one search serves
// every finish with the same answer a separate search would give.
class DijkstraAlgorithm {
  public:
    explicit DijkstraAlgorithm(const Graph& graph) : _graph(&graph) {}
    explicit DijkstraAlgorithm(Graph&&) = delete;  // would point at a temporary

    // Names of a shortest path, start first and finish last; a single name when they are the
    // same vertex; empty when the finish cannot be reached or either name is not in the graph.
    std::vector<std::string> FindShortestPath(const std::string& startName, const std::string& finishName);
    // Same for vertices; null or a vertex of another graph gives an empty path.
    std::vector<std::string> FindShortestPath(const GraphVertex* startVertex,
                                              const GraphVertex* finishVertex);

    // Settles every vertex reachable from the start. False (and every later PathTo empty) when the
    // start is null or not a vertex of this graph.
    bool SearchFrom(const GraphVertex* startVertex);
    bool SearchFrom(const std::string& startName);
    // The path from the last SearchFrom's start; empty before any search.
    std::vector<std::string> PathTo(const GraphVertex* finishVertex) const;
    std::vector<std::string> PathTo(const std::string& finishName) const;

    // The unsettled vertex with the smallest finite distance, earliest-added on ties, or null.
    // A front-to-back scan of Infos(); the search itself uses its heap.
    GraphVertexInfo* FindUnvisitedVertexWithMinSum();

    // One record per graph vertex, in graph order, as the last search left them.
    const std::vector<GraphVertexInfo>& Infos() const { return _infos; }

  private:
    struct HeapEntry {
        float sum;
        uint32_t index;
    };

    void InitInfo();
    GraphVertexInfo* GetVertexInfo(const GraphVertex* vertex);
    const GraphVertexInfo* GetVertexInfo(const GraphVertex* vertex) const;
    void SetSumToNextVertex(GraphVertexInfo& info);
    std::vector<std::string> GetPath(const GraphVertex* startVertex, const GraphVertex* endVertex) const;

    const Graph* _graph;
    std::vector<GraphVertexInfo> _infos;
    std::vector<HeapEntry> _heap;
    const GraphVertex* _searchStart = nullptr;
};

}  // namespace hive
