#pragma once

#include <cstdint>

#include "platform/engine.h"

namespace hive {

class IslandGraph;
class Zone;

enum class VertexType : int32_t { Beehive = 0, FlowerZone = 1 };

}  // namespace hive

HIVE_ENUM(hive::VertexType, Beehive, FlowerZone)

namespace hive {

// One node of the island map, on the node's own scene object. The graph, the save log and the level
// flow know a node by that object's name.
//
// The vertex relays the island graph's two per-node notifications to the beehive on the node: a new
// connection was made here (`VertexLinked`), and the connections changed so routes must be planned
// again (`CheckLinkedVertexAction`).
class Vertex : public Component {
    HIVE_COMPONENT(Vertex)
  public:
    // The node at the other end of a connection just accepted; raised before the graph is rebuilt.
    Event<Vertex*> VertexLinked;
    // The island graph after every accepted connection and every change of a node's type.
    Event<IslandGraph*> CheckLinkedVertexAction;

    void Reflect(FieldVisitor& v) override {
        v("_vertexType", _vertexType);
        v("_isSelectable", _isSelectable);
    }

    // Takes the zone once: a flower zone belongs to the zone it unlocks, a beehive to the nearest
    // zone on its own object or above it. It is never looked up again, so a cleared flower zone keeps
    // pricing its connections with the ratio of the zone it opened.
    void OnCreate() override;

    VertexType GetVertexType() const { return _vertexType; }
    bool IsSelectable() const { return _isSelectable; }
    void SetIsSelectable(bool value) { _isSelectable = value; }
    // Null when the scene gives the node no zone; such a node cannot start a priced connection.
    hive::Zone* Zone() const;
    IslandGraph* islandGraph() const;

    // A cleared flower zone becomes a selectable beehive. Its flower-style lines are redrawn and every
    // linked hive plans again at once, so the new hive is counted in the same frame.
    void ChangeVertexType(VertexType vertexType);
    void LinkVertex(Vertex* vertex) { VertexLinked.Raise(vertex); }
    void CheckActions() { CheckLinkedVertexAction.Raise(islandGraph()); }
    void SetupVertexInGraph(IslandGraph* islandGraph);

  private:
    VertexType _vertexType = VertexType::Beehive;
    bool _isSelectable = false;
    Ref<IslandGraph> _islandGraph;
    Ref<hive::Zone> _zone;
};

}  // namespace hive
