/*
 * Keeps a list of points and, in AppendTo, turns it into one ribbon of a render frame. World-space
 * points go through AddRibbon; local ones are transformed and recorded directly. The component
 * registers with RenderService when enabled and leaves it when disabled.
 */
#include "platform/render/line_renderer.h"

#include <cmath>

#include "platform/render/render_service.h"

namespace hive {

HIVE_REGISTER_COMPONENT(LineRenderer);

void LineRenderer::Reflect(FieldVisitor& v) {
    v("_positions", _positions);
    v("_width", _width);
    v("_color", _color);
    v("_useWorldSpace", _useWorldSpace);
    v("_facing", _facing);
}

void LineRenderer::OnEnable() {
    Engine::Current().Service<RenderService>().Add(this);
}

void LineRenderer::OnDisable() {
    if (Engine* e = Engine::TryCurrent())
        if (auto* service = e->TryService<RenderService>()) service->Remove(this);
}

int LineRenderer::positionCount() const {
    return static_cast<int>(_positions.size());
}

// Shrinking drops points from the end, growing adds points at the origin, and a zero or negative
// count empties the list. SetPosition never grows it, so set the count first.
void LineRenderer::SetPositionCount(int count) {
    _positions.resize(count > 0 ? static_cast<size_t>(count) : 0, Vec3(0.0f));
}

void LineRenderer::SetPosition(int index, const Vec3& position) {
    if (index < 0 || index >= positionCount()) return;
    _positions[static_cast<size_t>(index)] = position;
}

Vec3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vec3(0.0f);
    return _positions[static_cast<size_t>(index)];
}

void LineRenderer::AppendTo(RenderFrame& frame) const {
    // A ribbon needs at least two points; the negated test also rejects a NaN width.
    if (!isActiveAndEnabled() || _positions.size() < 2 || !(_width > 0.0f) || !std::isfinite(_width)) return;
    const glm::vec4 color(_color.r, _color.g, _color.b, _color.a);
    if (_useWorldSpace) {
        frame.AddRibbon(_positions, _width, color, _facing);
        return;
    }
    // Local points go straight into the frame's point list, so a moving line allocates nothing.
    const Mat4 toWorld = transform().localToWorld();
    // Taken before the points are pushed: with 10 points already in the frame and 3 here, the
    // ribbon gets firstPoint 10 and pointCount 3.
    const size_t first = frame.ribbonPoints.size();
    for (const Vec3& p : _positions) frame.ribbonPoints.push_back(Vec3(toWorld * Vec4(p, 1.0f)));
    Ribbon r;
    r.firstPoint = static_cast<uint32_t>(first);
    r.pointCount = static_cast<uint32_t>(_positions.size());
    r.width = _width;
    r.color = color;
    r.facing = _facing;
    frame.ribbons.push_back(r);
}

}  // namespace hive
