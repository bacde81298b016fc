#pragma once

// Small islands for tests, written as scene documents: every node a top-level object with a Vertex,
// and one object "Graph" whose island graph lists the nodes in the given order.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hive {

struct NodeSpec {
    std::string name;
    float x = 0;
    float z = 0;
    std::string type = "Beehive";
    bool selectable = true;
};

// order: the names the graph lists, in its order (repeats allowed); empty lists every node once.
inline std::string IslandJson(const std::vector<NodeSpec>& nodes, float maxAngle = 150,
                              const std::string& graphType = "ProbeIslandGraph",
                              const std::vector<std::string>& order = {}) {
    nlohmann::json objects = nlohmann::json::array();
    nlohmann::json list = nlohmann::json::array();
    for (const NodeSpec& node : nodes) {
        objects.push_back(
            {{"name", node.name},
             {"position", {node.x, 0, node.z}},
             {"components",
              {{{"type", "Vertex"}, {"_vertexType", node.type}, {"_isSelectable", node.selectable}}}}});
        if (order.empty()) list.push_back("/" + node.name + ":Vertex");
    }
    for (const std::string& name : order) list.push_back("/" + name + ":Vertex");
    objects.push_back(
        {{"name", "Graph"},
         {"components",
          {{{"type", graphType}, {"_maxAngleBetweenVertexes", maxAngle}, {"_vertexes", list}}}}});
    return nlohmann::json{{"objects", objects}}.dump();
}

}  // namespace hive
