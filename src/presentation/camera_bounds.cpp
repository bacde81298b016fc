/*
 * Checks the rig's distance from its start after each frame's updates and tweens it back when it
 * is too far out. Selection events and the end of a tween switch the drag control through the same
 * SetPanning, a plain flag, so the latest call decides.
 */
#include "presentation/camera_bounds.h"

#include <cmath>

#include "connections/vertex_selector.h"
#include "platform/tween/tween.h"

namespace hive {

HIVE_REGISTER_COMPONENT(CameraBounds);

void CameraBounds::Reflect(FieldVisitor& v) {
    v("_maxRadius", _maxRadius);
    v("_vertexSelector", _vertexSelector);
}

void CameraBounds::OnCreate() {
    _dragCamera = GetComponent<DragCamera>();
    SetPanning(true);
}

void CameraBounds::OnEnable() {
    // Without a selector the radius limit still works; only the hold during connection drags is
    // absent.
    if (VertexSelector* selector = _vertexSelector.get()) {
        _twoVertexSelected = selector->TwoVertexSelected.Subscribe(
            [this](Vertex* selected, Vertex* underFinger) { OnVertexSelected(selected, underFinger); });
        _vertexSelectReleased =
            selector->VertexSelectReleased.Subscribe([this] { OnVertexSelectReleased(); });
    }
}

void CameraBounds::OnDisable() {
    _twoVertexSelected.Reset();
    _vertexSelectReleased.Reset();
}

void CameraBounds::Start() {
    // Read in Start and not in OnCreate, so that a rig placed by an earlier Start is measured from
    // its new position.
    _startPosition = transform().position();
    _focusTransform = &gameObject();
}

void CameraBounds::OnVertexSelected(Vertex*, Vertex*) {
    SetPanning(false);
}

void CameraBounds::OnVertexSelectReleased() {
    SetPanning(true);
}

void CameraBounds::SetPanning(bool enabled) {
    if (DragCamera* drag = _dragCamera.get()) drag->SetEnabled(enabled);
}

void CameraBounds::LateUpdate() {
    GameObject* focus = _focusTransform.get();
    if (!focus) return;
    const Vec3 p = focus->transform().position();
    const Vec3 away = p - _startPosition;
    const float d = glm::length(away);
    // At the start itself there is no way back to pull along.
    if (!(d > _maxRadius) || !(d > 0)) return;
    SetPanning(false);
    // The step has a fixed length and does not aim for the edge: with a radius of 10, a rig 12
    // units out heads for 10, one 15 out for 13.
    const Vec3 target = p - kPullBackDistance * (away / d);
    // The component may be gone when the tween ends, so the callback checks a Ref and does not
    // capture this.
    Ref<CameraBounds> self(this);
    Tween::Move(focus, target, kPullBackSeconds).OnComplete([self] {
        if (CameraBounds* bounds = self.get()) bounds->SetPanning(true);
    });
}

}  // namespace hive
