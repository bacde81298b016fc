#pragma once
// ConnectionInput: where the island graph hears of drags and purchases. The vertex selector is
// the one the game has; the graph subscribes to these events and never asks who raises them.
#include "map/vertex_pair.h"
#include "platform/event.h"

namespace hive {

class Vertex;

class ConnectionInput {
  public:
    static constexpr const char* kTypeName = "ConnectionInput";
    virtual ~ConnectionInput() = default;

    // Every frame of a drag in which the finger is over a node, the start node included.
    Event<Vertex*, Vertex*> TwoVertexSelected;
    // One bought segment, in segment order.
    Event<VertexPair> VertexConnected;
};

}  // namespace hive
