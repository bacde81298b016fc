#pragma once

// The yardstick for the real search, shared by its tests and its benchmark.

#include <algorithm>
#include <cfloat>
#include <string>
#include <vector>

#include "map/graph.h"

namespace hive {

// The search as the game's rules state it, step by step: a linear scan for the next vertex, a
// linear scan for every record, every edge relaxed in list order with a strict comparison, and
// every reached vertex settled. No heap and no index. The real search must agree with it exactly.
class LiteralSearch {
  public:
    struct Info {
        const GraphVertex* vertex;
        bool isUnvisited = true;
        float sum = FLT_MAX;
        const GraphVertex* previous = nullptr;
    };

    explicit LiteralSearch(const Graph& graph) : _graph(graph) {}

    std::vector<std::string> FindShortestPath(const std::string& startName, const std::string& finishName) {
        return FindShortestPath(FindVertex(startName), FindVertex(finishName));
    }

    std::vector<std::string> FindShortestPath(const GraphVertex* start, const GraphVertex* finish) {
        if (!Search(start)) return {};
        return GetPath(start, finish);
    }

    bool Search(const GraphVertex* start) {
        _infos.clear();
        for (const auto& vertex : _graph.Vertices()) _infos.push_back(Info{vertex.get()});
        Info* startInfo = GetVertexInfo(start);
        if (startInfo == nullptr) return false;
        startInfo->sum = 0.f;
        while (Info* next = FindUnvisitedVertexWithMinSum()) SetSumToNextVertex(*next);
        return true;
    }

    std::vector<std::string> GetPath(const GraphVertex* start, const GraphVertex* end) const {
        if (GetVertexInfo(end) == nullptr) return {};
        std::vector<std::string> path;
        const GraphVertex* current = end;
        for (;;) {
            path.push_back(current->Name());
            if (current == start) {
                std::reverse(path.begin(), path.end());
                return path;
            }
            // Not in the rules, which would walk a loop of predecessors for ever; only negative
            // weights make one.
            if (path.size() >= _infos.size()) return {};
            current = GetVertexInfo(current)->previous;
            if (current == nullptr) return {};
        }
    }

    const std::vector<Info>& Infos() const { return _infos; }

    const GraphVertex* FindVertex(const std::string& name) const {
        for (const auto& vertex : _graph.Vertices()) {
            if (vertex->Name() == name) return vertex.get();
        }
        return nullptr;
    }

  private:
    Info* FindUnvisitedVertexWithMinSum() {
        Info* best = nullptr;
        float bestSum = FLT_MAX;
        for (Info& info : _infos) {
            if (info.isUnvisited && info.sum < bestSum) {
                best = &info;
                bestSum = info.sum;
            }
        }
        return best;
    }

    void SetSumToNextVertex(Info& info) {
        info.isUnvisited = false;
        for (const GraphEdge& edge : info.vertex->Edges()) {
            Info* target = GetVertexInfo(&edge.ConnectedVertex());
            if (target == nullptr) continue;
            const float candidate = info.sum + edge.EdgeWeight();
            if (target->sum > candidate) {
                target->sum = candidate;
                target->previous = info.vertex;
            }
        }
    }

    Info* GetVertexInfo(const GraphVertex* vertex) {
        for (Info& info : _infos) {
            if (info.vertex == vertex) return &info;
        }
        return nullptr;
    }
    const Info* GetVertexInfo(const GraphVertex* vertex) const {
        return const_cast<LiteralSearch*>(this)->GetVertexInfo(vertex);
    }

    const Graph& _graph;
    std::vector<Info> _infos;
};

}  // namespace hive
