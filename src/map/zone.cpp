#include "map/zone.h"

#include "map/vertex.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Zone);

namespace {

// Raises the hive of a node that has just been revealed. Until beehives exist in the game there is
// no model to show; a node of the zone without a hive has nothing to show either way.
void ShowBeehiveModelOn(Vertex& vertex) {
    (void)vertex;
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
