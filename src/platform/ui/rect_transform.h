#pragma once
// RectTransform: the rectangle of a UI object, laid out inside its parent's rectangle.
// Position, rotation and scale stay on the object's Transform, so moves, scale tweens and
// shakes work on UI exactly as on anything else; this adds the size and how the rectangle
// hangs from its parent:
//  - anchors (min, max): points of the parent's rectangle, as fractions of its size, that
//    the rectangle hangs from. Equal anchors pin it to one point; spread anchors stretch it
//    with the parent.
//  - sizeDelta: the size on top of what the spread anchors give (the whole size when the
//    anchors meet). Size tweens drive this.
//  - pivot: the point of the rectangle, as fractions of its size, that sits at the object's
//    position and that scale and rotation turn around.
//  - anchoredPosition: the pivot's offset from the anchor point, in the parent's units.
// Units are canvas units: pixels of the reference resolution on a screen-space canvas,
// and whatever the world-space canvas's scale makes them. A rectangle whose parent has no
// RectTransform hangs from its parent's origin.
//
// When a rectangle changes size or pivot, its children keep their anchored positions, so a
// label pinned to a corner stays in that corner while the rectangle grows.
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/engine.h"
#include "platform/render/font.h"  // ScreenRect

namespace hive {

class Canvas;

class RectTransform : public Component {
    HIVE_COMPONENT(RectTransform)
  public:
    void Reflect(FieldVisitor& v) override;
    void OnCreate() override;

    Vec2 anchorMin() const { return _anchorMin; }
    Vec2 anchorMax() const { return _anchorMax; }
    Vec2 pivot() const { return _pivot; }
    Vec2 sizeDelta() const { return _sizeDelta; }
    void SetAnchorMin(Vec2 anchor);
    void SetAnchorMax(Vec2 anchor);
    void SetPivot(Vec2 pivot);
    void SetSizeDelta(Vec2 size);

    Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 position);

    // The rectangle's size in its own units, and its lower left corner relative to the pivot.
    Vec2 size() const;
    Vec2 rectMin() const { return -_pivot * size(); }

    // World corners, counter-clockwise from the bottom left (bottom left, bottom right,
    // top right, top left). On a screen-space canvas world x and y are screen pixels.
    void GetWorldCorners(Vec3 out[4]) const;
    // The screen pixels the rectangle covers (origin bottom left): the box around its
    // corners, projected through the main camera on a world-space canvas. Empty on a
    // world-space canvas with no camera.
    ::hive::ScreenRect ScreenRect() const;
    bool ContainsScreenPoint(Vec2 px) const;

    // The canvas at the top of the hierarchy above (its own object included), inactive ones too.
    Canvas* rootCanvas() const;
    RectTransform* parentRect() const;

  private:
    Vec2 AnchorReference() const;
    void Relayout(const std::function<void()>& change);
    void FollowParent(Vec2 oldReference);
    void CollectDependents(std::vector<std::pair<RectTransform*, Vec2>>& out) const;

    Vec2 _anchorMin{0.5f, 0.5f};
    Vec2 _anchorMax{0.5f, 0.5f};
    Vec2 _pivot{0.5f, 0.5f};
    Vec2 _sizeDelta{100.0f, 100.0f};
    // The designer's anchored position, applied once when the object is created; not a
    // number when none was given (the transform's own position then stays) or once applied,
    // so that copies of a live object keep where it was moved to.
    Vec2 _anchoredPosition{std::numeric_limits<float>::quiet_NaN()};
};

}  // namespace hive
