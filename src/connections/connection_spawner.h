#pragma once
// ConnectionSpawner: draws every accepted connection as a line that grows from one node to
// the other, bought or replayed from the save log alike (so every start draws the island's
// lines anew). A connection with a flower zone at an end takes the flower style, grows toward
// the flower zone whichever way it was dragged, and is filed under that zone; when the zone
// is cleared and becomes a hive, its lines are thrown away and grown again in the default
// style, from the zone outward.
//
// A line grows one point per 0.01 s of real time (at ordinary frame rates one per frame),
// whatever the game's time scale, and stops one step short of its end node.
#include <cstdint>
#include <utility>
#include <vector>

#include "map/connection_view.h"
#include "map/vertex_pair.h"
#include "platform/asset.h"
#include "platform/engine.h"
#include "platform/render/line_renderer.h"
#include "platform/routine/routine.h"

namespace hive {

class Vertex;

class ConnectionSpawner : public Component, public IConnectionLines {
    HIVE_COMPONENT(ConnectionSpawner)
  public:
    static constexpr int32_t kLinePointCount = 50;
    static constexpr float kSecondsPerPoint = 0.01f;

    // A flower-style line was drawn (the tutorial's farm stage waits for it).
    static inline Event<> ConnectedWithFlowers;

    void Reflect(FieldVisitor& v) override;

    // One accepted connection; the island graph calls it for every bought and replayed segment.
    void MakeVertexConnection(const VertexPair& pairOfVertex) override;
    // A cleared flower zone's lines, in the order they were made, are redrawn in the default
    // style; a zone with none is left alone.
    void ReplaceLastFlowerConnection(Vertex* flowerZone) override;
    // The growth of one line; the caller hands it to the routine scheduler.
    static Routine DrawGhostConnection(Ref<LineRenderer> line, int32_t pointsCountPerLenght, Vec3 startPoint,
                                       Vec3 endPoint);

    // The far end and the line of each flower-style connection filed under a flower zone.
    using FlowerConnections = std::vector<std::pair<Ref<Vertex>, Ref<LineRenderer>>>;
    const FlowerConnections* LastFlowerConnections(const Vertex* flowerZone) const;
    // Every line drawn so far that still exists (they live under the spawner), oldest first.
    std::vector<LineRenderer*> Lines() const;

  private:
    LineRenderer* MakeLine(const AssetRef<Prefab>& lineTemplate);
    void Grow(LineRenderer* line, Vec3 startPoint, Vec3 endPoint);

    AssetRef<Prefab> _defaultConnectionLineTemplate;
    AssetRef<Prefab> _flowerConnectionLineTemplate;
    // Per flower zone, in the order of each zone's first flower-style line. An island has a few
    // flower zones, so a list serves.
    std::vector<std::pair<Ref<Vertex>, FlowerConnections>> _lastFlowerConnections;
};

}  // namespace hive
