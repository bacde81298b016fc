#pragma once

#include <utility>

#include "platform/ref.h"

namespace hive {

class Vertex;

// One connection as the player dragged it: first is the node where the drag started. The order
// matters: only the first node must be selectable, and the save log keeps it.
struct VertexPair {
    Ref<Vertex> first;
    Ref<Vertex> second;

    VertexPair() = default;
    VertexPair(Ref<Vertex> firstVertex, Ref<Vertex> secondVertex)
        : first(std::move(firstVertex)), second(std::move(secondVertex)) {}

    bool operator==(const VertexPair& other) const { return first == other.first && second == other.second; }
};

}  // namespace hive
