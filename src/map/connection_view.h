#pragma once
// What shows the island graph's connections: the lines of the accepted ones, and the preview
// of the segments a drag would build. The graph calls these in its order of effects; the
// connection spawner and the preview implement them.
#include <vector>

#include "map/vertex_pair.h"
#include "platform/ref.h"

namespace hive {

class Vertex;

class IConnectionLines {
  public:
    static constexpr const char* kTypeName = "IConnectionLines";
    virtual ~IConnectionLines() = default;
    // One accepted connection, bought or replayed.
    virtual void MakeVertexConnection(const VertexPair& pairOfVertex) = 0;
    // A cleared flower zone's lines are drawn again in the default style.
    virtual void ReplaceLastFlowerConnection(Vertex* flowerZone) = 0;
};

class IConnectionPreview {
  public:
    static constexpr const char* kTypeName = "IConnectionPreview";
    virtual ~IConnectionPreview() = default;
    // The segment list for the pair under the finger.
    virtual void TwoVertexSelected(const std::vector<Ref<Vertex>>& points) = 0;
};

}  // namespace hive
