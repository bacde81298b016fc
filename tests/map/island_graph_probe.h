#pragma once

// An island graph whose calls into the rest of the game are written to a journal, and whose closed
// ends are named by the test, so the manager can be checked on its own.

#include <set>
#include <string>
#include <vector>

#include "map/island_graph.h"

namespace hive {

class ProbeIslandGraph : public IslandGraph {
    HIVE_COMPONENT(ProbeIslandGraph)
  public:
    std::vector<std::string> journal;
    std::set<std::string> closedEnds;

    static std::string Names(const std::vector<Ref<Vertex>>& vertexes) {
        std::string out;
        for (const Ref<Vertex>& v : vertexes) out += (out.empty() ? "" : ",") + (v ? v->name() : "?");
        return out;
    }
    static std::string Names(const VertexPair& pair) {
        return Names(std::vector<Ref<Vertex>>{pair.first, pair.second});
    }

  protected:
    bool IsOpenEnd(const Vertex& node) const override { return closedEnds.count(node.name()) == 0; }
    void LogConnection(const VertexPair& pair) override { journal.push_back("log " + Names(pair)); }
    void DrawLine(const VertexPair& pair) override { journal.push_back("line " + Names(pair)); }
    void RedrawFlowerLines(Vertex& flowerZone) override { journal.push_back("redraw " + flowerZone.name()); }
    void ShowPreview(const std::vector<Ref<Vertex>>& segments) override {
        journal.push_back("preview " + Names(segments));
    }
};

}  // namespace hive
