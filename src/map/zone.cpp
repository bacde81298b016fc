#include "map/zone.h"

#include "bees/beehive.h"
#include "map/vertex.h"

namespace hive {

HIVE_REGISTER_COMPONENT(Zone);

namespace {

// Raises the hive of a node that has just been revealed; a node of the zone without a hive has
// nothing to show.
void ShowBeehiveModelOn(Vertex& vertex) {
    if (Beehive* hive = vertex.GetComponent<Beehive>()) hive->ShowBeehiveModel();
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
