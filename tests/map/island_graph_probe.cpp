/*
 * Registers the probe island graph as a component.
 */
#include "map/island_graph_probe.h"

namespace hive {
HIVE_REGISTER_COMPONENT(ProbeIslandGraph);
}  // namespace hive
