#include "map/vertex.h"

#include "map/island_graph.h"
#include "map/node_occupant.h"
#include "map/zone.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Vertex);

namespace {

// The zone a flower zone opens when it is cleared: the flower zone standing on the node names it. A
// node without one (a hand-made scene) simply has no zone.
hive::Zone* ZoneUnlockedBy(const Vertex& flowerZone) {
    const INodeOccupant* occupant = flowerZone.GetComponent<INodeOccupant>();
    return occupant ? occupant->ZoneUnlocked() : nullptr;
}

}  // namespace

void Vertex::OnCreate() {
    if (_vertexType == VertexType::FlowerZone) {
        _zone = ZoneUnlockedBy(*this);
    } else {
        // Inactive ancestors count too: a hidden zone still owns the hives inside it.
        _zone = GetComponentInParent<hive::Zone>(true);
    }
}

hive::Zone* Vertex::Zone() const {
    return _zone.get();
}

IslandGraph* Vertex::islandGraph() const {
    return _islandGraph.get();
}

void Vertex::SetupVertexInGraph(IslandGraph* islandGraph) {
    _islandGraph = islandGraph;
}

void Vertex::ChangeVertexType(VertexType vertexType) {
    _isSelectable = vertexType == VertexType::Beehive;
    _vertexType = vertexType;
    // Only a node that bees reached over a connection is ever cleared, so it is linked; a node that
    // is not (a hand-made scene, a broken save) changes type without anything to redraw or re-plan.
    if (IslandGraph* graph = islandGraph()) {
        graph->ReplaceLastFlowerConnection(this);
        graph->DoVertexesAction();
    }
}

}  // namespace hive
