#pragma once
// LineRenderer: a polyline drawn as a ribbon of a width and colour (connections between
// nodes, the ghost line of a drag). Game code sets the points whenever it likes; the
// render service reads them when it builds the frame, so a line costs nothing until then.
// Points are world positions, or, with _useWorldSpace off, positions in the object's own
// space that move with it. A line with fewer than two points draws nothing.
#include <vector>

#include "platform/engine.h"
#include "platform/render/render_frame.h"

HIVE_ENUM(hive::RibbonFacing, Up, Camera)

namespace hive {

class LineRenderer : public Component {
    HIVE_COMPONENT(LineRenderer)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

    int positionCount() const;
    // Keeps the first points; new ones start at the origin. Below 0 counts as 0.
    void SetPositionCount(int count);
    void SetPositions(const std::vector<Vec3>& positions) { _positions = positions; }
    // Out-of-range indexes are ignored (reads give the origin).
    void SetPosition(int index, const Vec3& position);
    Vec3 GetPosition(int index) const;
    const std::vector<Vec3>& positions() const { return _positions; }

    float width() const { return _width; }
    void SetWidth(float width) { _width = width; }
    Color color() const { return _color; }
    void SetColor(const Color& color) { _color = color; }
    bool useWorldSpace() const { return _useWorldSpace; }
    void SetUseWorldSpace(bool world) { _useWorldSpace = world; }
    RibbonFacing facing() const { return _facing; }
    void SetFacing(RibbonFacing facing) { _facing = facing; }

    // Adds the line to a frame's ribbons while it is live and has a segment to draw
    // (points in object space are moved into the world on the way).
    void AppendTo(RenderFrame& frame) const;

  private:
    std::vector<Vec3> _positions;
    float _width = 0.2f;
    Color _color;
    bool _useWorldSpace = true;
    RibbonFacing _facing = RibbonFacing::Up;
};

}  // namespace hive
