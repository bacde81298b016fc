#pragma once
// CameraBounds: on the camera rig beside its drag control. It keeps the rig within a circle
// around where it stood on its first frame, pulling it 2 units back toward the start whenever a
// frame ends outside, and holds panning off while the player drags a connection over the
// nodes, so the map does not slide under the finger. Panning comes back when the finger lifts
// and when a pull-back ends.
#include "platform/engine.h"
#include "platform/input/drag_camera.h"

namespace hive {

class Vertex;
class VertexSelector;

class CameraBounds : public Component {
    HIVE_COMPONENT(CameraBounds)
  public:
    static constexpr float kPullBackDistance = 2.0f;
    static constexpr float kPullBackSeconds = 0.2f;

    void Reflect(FieldVisitor& v) override;
    // Finds the drag control on the rig and switches it on.
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void LateUpdate() override;

    Vec3 startPosition() const { return _startPosition; }
    DragCamera* dragCamera() const { return _dragCamera.get(); }

  private:
    void OnVertexSelected(Vertex* selectedVertex, Vertex* vertexUnderFinger);
    void OnVertexSelectReleased();
    void SetPanning(bool enabled);

    float _maxRadius = 0;
    Ref<VertexSelector> _vertexSelector;
    Ref<DragCamera> _dragCamera;
    Vec3 _startPosition{0.0f};
    Ref<GameObject> _focusTransform;

    Subscription _twoVertexSelected;
    Subscription _vertexSelectReleased;
};

}  // namespace hive
