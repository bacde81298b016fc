/*
 * Derives a rectangle's size and anchored position on demand from its parent, with the object's
 * transform as the only live store of position. Because children depend on the parent's size and
 * pivot, setters that alter layout go through Relayout, which records the old reference points,
 * applies the change and shifts each affected transform by the difference. Screen tests build on
 * the resulting world corners.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/camera/camera.h"
#include "platform/ui/canvas.h"

namespace hive {

HIVE_REGISTER_COMPONENT(RectTransform);

void RectTransform::Reflect(FieldVisitor& v) {
    v("_anchorMin", _anchorMin);
    v("_anchorMax", _anchorMax);
    v("_pivot", _pivot);
    v("_sizeDelta", _sizeDelta);
    v("_anchoredPosition", _anchoredPosition);
}

void RectTransform::OnCreate() {
    if (std::isnan(_anchoredPosition.x) || std::isnan(_anchoredPosition.y)) return;
    const Vec2 p = _anchoredPosition;
    // Cleared so that a later OnCreate on a copy does not apply it again; SetAnchoredPosition
    // below writes the transform, not this field.
    _anchoredPosition = Vec2(std::numeric_limits<float>::quiet_NaN());
    SetAnchoredPosition(p);
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform().parent();
    return p ? p->gameObject().GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (Transform* t = &transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().GetComponent<Canvas>()) found = c;
    return found;
}

// Recurses up until a parent has no rectangle, which counts as zero size. With anchors 0 and 1 in
// a parent 1080 wide, a sizeDelta of -40 gives 1040, an inset of 20 on each side if centred.
Vec2 RectTransform::size() const {
    const RectTransform* p = parentRect();
    const Vec2 parentSize = p ? p->size() : Vec2(0.0f);
    return _sizeDelta + (_anchorMax - _anchorMin) * parentSize;
}

// Where in the parent's local space an anchored position of zero puts the pivot.
Vec2 RectTransform::AnchorReference() const {
    const RectTransform* p = parentRect();
    if (!p) return Vec2(0.0f);
    // Between spread anchors the pivot picks the point. With both anchors at 1 in a parent 200
    // wide whose pivot is 0.5, the reference is 200 * (1 - 0.5) = 100, the parent's right edge.
    const Vec2 anchor = _anchorMin + (_anchorMax - _anchorMin) * _pivot;
    return p->size() * (anchor - p->pivot());
}

Vec2 RectTransform::anchoredPosition() const {
    return Vec2(transform().localPosition()) - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vec2 position) {
    const Vec2 xy = AnchorReference() + position;
    const Vec3 local = transform().localPosition();
    transform().SetLocalPosition(Vec3(xy.x, xy.y, local.z));
}

// Moving by the change in reference keeps the anchored position: if that parent grows from 200 to
// 300, the reference goes from 100 to 150 and the child moves by 50. Depth is untouched.
void RectTransform::FollowParent(Vec2 oldReference) {
    const Vec2 shift = AnchorReference() - oldReference;
    if (shift == Vec2(0.0f)) return;
    transform().SetLocalPosition(transform().localPosition() + Vec3(shift, 0.0f));
}

// Stores each reference as it stands now, so this must run before the change. Descendants of a
// pinned child are skipped because its size, and so their references, stay the same.
void RectTransform::CollectDependents(std::vector<std::pair<RectTransform*, Vec2>>& out) const {
    for (Transform* c : transform().children()) {
        auto* r = c->gameObject().GetComponent<RectTransform>();
        if (!r) continue;
        out.emplace_back(r, r->AnchorReference());
        // Only a rectangle stretched between spread anchors changes size with its parent.
        if (r->_anchorMin != r->_anchorMax) r->CollectDependents(out);
    }
}

// The buffer is shared by all rectangles, so the change passed in must only assign fields and
// never call a setter that lands here again.
void RectTransform::Relayout(const std::function<void()>& change) {
    // Size tweens land here every frame: reuse one buffer (changes never nest).
    static std::vector<std::pair<RectTransform*, Vec2>> below;
    below.clear();
    const Vec2 ownReference = AnchorReference();
    CollectDependents(below);
    change();
    // The rectangle's own reference can move too, when its anchors change or its pivot changes
    // between spread anchors.
    FollowParent(ownReference);
    for (const auto& [rect, reference] : below) rect->FollowParent(reference);
    below.clear();
}

void RectTransform::SetAnchorMin(Vec2 anchor) {
    if (anchor == _anchorMin) return;
    // Read before the change, since the value is computed from the current anchors.
    const Vec2 position = anchoredPosition();
    Relayout([&] { _anchorMin = anchor; });
    SetAnchoredPosition(position);
}

void RectTransform::SetAnchorMax(Vec2 anchor) {
    if (anchor == _anchorMax) return;
    const Vec2 position = anchoredPosition();
    Relayout([&] { _anchorMax = anchor; });
    SetAnchoredPosition(position);
}

// With equal anchors the pivot point stays put and the rectangle slides over it: at width 100,
// going from pivot 0.5 to 0 moves the left edge from -50 to 0 relative to the object.
void RectTransform::SetPivot(Vec2 pivot) {
    if (pivot == _pivot) return;
    const Vec2 position = anchoredPosition();
    Relayout([&] { _pivot = pivot; });
    SetAnchoredPosition(position);
}

void RectTransform::SetSizeDelta(Vec2 size) {
    if (size == _sizeDelta) return;
    Relayout([&] { _sizeDelta = size; });
}

void RectTransform::GetWorldCorners(Vec3 out[4]) const {
    const Vec2 lo = rectMin();
    const Vec2 hi = lo + size();
    const Transform& t = transform();
    out[0] = t.TransformPoint(Vec3(lo.x, lo.y, 0));
    out[1] = t.TransformPoint(Vec3(hi.x, lo.y, 0));
    out[2] = t.TransformPoint(Vec3(hi.x, hi.y, 0));
    out[3] = t.TransformPoint(Vec3(lo.x, hi.y, 0));
}

ScreenRect RectTransform::ScreenRect() const {
    Vec3 corners[4];
    GetWorldCorners(corners);
    const Canvas* canvas = rootCanvas();
    if (canvas && canvas->renderMode() == CanvasRenderMode::WorldSpace) {
        const Camera* camera = Camera::main();
        if (!camera) return {};
        for (Vec3& c : corners) c = camera->WorldToScreenPoint(c);
    }
    // Rotation can put any corner at an extreme, so all four are compared. A 100 by 100 square
    // turned 45 degrees yields a box about 141 wide, and hit tests use that box.
    Vec2 lo(corners[0]), hi(corners[0]);
    for (const Vec3& c : corners) {
        lo = glm::min(lo, Vec2(c));
        hi = glm::max(hi, Vec2(c));
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool RectTransform::ContainsScreenPoint(Vec2 px) const {
    const ::hive::ScreenRect r = ScreenRect();
    // An empty rectangle (no size, or a world-space canvas with no camera) covers nothing.
    if (!(r.width > 0.0f) || !(r.height > 0.0f)) return false;
    // Edges are inclusive, so a point on a border shared by two rectangles is in both.
    return px.x >= r.x && px.x <= r.x + r.width && px.y >= r.y && px.y <= r.y + r.height;
}

}  // namespace hive
