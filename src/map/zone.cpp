#include "map/zone.h"

#include "map/node_occupant.h"
#include "map/vertex.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Zone);

namespace {

// Tells what stands on a node just revealed (its hive rises); a bare node has nothing to show.
void ShowBeehiveModelOn(Vertex& vertex) {
    for (const auto& component : vertex.gameObject().components())
        if (auto* occupant = dynamic_cast<INodeOccupant*>(component.get())) occupant->OnZoneRevealed();
}

}  // namespace

void Zone::OnCreate() {
    _vertexes.clear();
    for (Vertex* vertex : GetComponentsInChildren<Vertex>(false)) _vertexes.emplace_back(vertex);
}

void Zone::SetVertexesStatus(bool value) {
    for (const Ref<Vertex>& ref : _vertexes) {
        Vertex* vertex = ref.get();
        if (!vertex) continue;
        vertex->SetIsSelectable(value);
        if (value) ShowBeehiveModelOn(*vertex);
    }
}

}  // namespace hive
