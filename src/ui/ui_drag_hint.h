#pragma once
// UIDragHint: a drag that rests on a node it cannot be joined to says why, next to the finger,
// instead of drawing its preview and then doing nothing. A zone still locked or not yet bought
// also shakes the lock on its cover. The tip goes as soon as the finger moves on to something
// that can be built, leaves the nodes or lifts.
#include <string>

#include "connections/vertex_selector.h"
#include "platform/engine.h"
#include "platform/ui/text.h"

namespace hive {

class UIDragHint : public Component {
    HIVE_COMPONENT(UIDragHint)
  public:
    // Above the finger, in screen pixels, so that the finger does not cover it.
    static constexpr float kAboveFinger = 170.0f;
    static constexpr const char* kLockedText = "Locked: clear the zones next to it first";
    static constexpr const char* kNotBoughtText = "Buy this zone with keys first";
    static constexpr const char* kNoPathText = "No new path here";

    void Reflect(FieldVisitor& v) override {
        v("_vertexSelector", _vertexSelector);
        v("_tip", _tip);
        v("_tipText", _tipText);
        v("_flowerZones", _flowerZones);
    }
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    // A zone not bought yet takes no drag (its node has no collider until then), so a finger
    // over it is over the ground: this near its middle counts as over it.
    static constexpr float kZoneReach = 2.6f;

    // Why a drag from `start` may not end on `end`; empty when nothing stands in the way that
    // the player can change (the drag back onto its own start).
    static std::string Reason(const Vertex& start, const Vertex& end);

  private:
    void OnTwoVertexSelected(Vertex* start, Vertex* end);
    void OnVertexSelected(Vertex* start, Vec3 point);
    void Show(const std::string& reason, GameObject* about);
    void Hide();

    Ref<VertexSelector> _vertexSelector;
    Ref<GameObject> _tip;
    Ref<Text> _tipText;
    Ref<GameObject> _flowerZones;  // the parent of the island's flower zones
    Subscription _selected;
    Subscription _overGround;
    Subscription _released;
    Ref<Vertex> _start;
    Ref<Vertex> _end;
    Ref<GameObject> _overZone;  // a zone not bought yet under the finger this frame
    Ref<GameObject> _refused;   // what the tip is about, so the lock shakes once per visit
    bool _seenThisFrame = false;
};

}  // namespace hive
