#pragma once

#include <vector>

#include "platform/engine.h"

namespace hive {

class Vertex;

// A group of beehive nodes that a flower zone keeps hidden and unselectable until it is cleared. Its
// cost ratio scales the price of every connection that starts from one of its nodes.
class Zone : public Component {
    HIVE_COMPONENT(Zone)
  public:
    void Reflect(FieldVisitor& v) override { v("_zoneCostRatio", _zoneCostRatio); }

    // Collects the nodes once, on its own object and its active descendants, parents before children.
    void OnCreate() override;

    // False on the guarding flower zone's first frame, true when it is cleared: then every node
    // becomes selectable and its hive rises into view.
    void SetVertexesStatus(bool value);
    float GetZoneRatio() const { return _zoneCostRatio; }
    const std::vector<Ref<Vertex>>& Vertexes() const { return _vertexes; }

  private:
    float _zoneCostRatio = 0;
    std::vector<Ref<Vertex>> _vertexes;
};

}  // namespace hive
