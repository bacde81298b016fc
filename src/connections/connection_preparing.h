#pragma once
// ConnectionPreparing: shows what a drag would build. Over open ground a straight ghost line
// runs from the start node toward the finger, with a marker under the finger; resting on a
// node, the line bends through the planned segments (every one, buildable or not) and the
// marker sits on the target. Line and marker are shown and hidden together, by activating
// their objects, and hidden when the fingers lift.
#include <cstdint>
#include <vector>

#include "map/connection_view.h"
#include "platform/engine.h"
#include "platform/render/line_renderer.h"

namespace hive {

class Vertex;
class VertexSelector;

class ConnectionPreparing : public Component, public IConnectionPreview {
    HIVE_COMPONENT(ConnectionPreparing)
  public:
    // The marker floats this far above the point it marks, clear of the ground.
    static constexpr float kCircleHeight = 0.1f;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    // The island graph's segment list for the pair under the finger.
    void TwoVertexSelected(const std::vector<Ref<Vertex>>& points) override;

    void OnVertexSelected(Vertex* selectedVertex, Vec3 fingerPos);
    void OnVertexSelectReleased();

  private:
    void SwitchDisplayMode(bool state);
    void DrawGhostConnection(Vec3 startPoint, Vec3 endPoint);
    void DrawConnectionCircle(Vec3 position);
    void DrawCurveGhostConnection(const std::vector<Ref<Vertex>>& vertexes);

    Ref<VertexSelector> _vertexSelector;
    Ref<LineRenderer> _newConnectionLine;
    Ref<GameObject> _newConnectionCircle;
    int32_t _pointsCountPerLenght = 0;

    Subscription _vertexSelected;
    Subscription _vertexSelectReleased;
};

}  // namespace hive
