/*
 * Keeps one object selected by turning finger taps into ray casts. Enabling a component brings up
 * the TapSelection service, which answers a tap with Select or Deselect. The service's current may
 * still name an object whose _selected flag is already off, so it is the flag that tells whether
 * something is selected.
 */
#include "platform/input/tap_selectable.h"

#include "platform/camera/camera.h"
#include "platform/input/touch_fingers.h"
#include "platform/physics/physics.h"

namespace hive {

HIVE_REGISTER_COMPONENT(TapSelectable);

namespace {
// Turns taps into selections; made when the first TapSelectable goes live.
class TapSelection : public EngineService {
  public:
    explicit TapSelection(Engine& engine) : _engine(engine) {
        _taps = engine.Service<TouchFingers>().fingerTapped.Subscribe(
            [this](const Finger& f) { OnFingerTapped(f); });
    }

    Ref<TapSelectable> current;

  private:
    void OnFingerTapped(const Finger& finger) {
        // A tap on the UI changes nothing: it does not clear the selection either.
        if (finger.tapOverUI) return;
        const Camera* camera = Camera::main();
        if (!camera) return;
        const std::optional<RaycastHit> hit =
            _engine.Service<Physics>().Raycast(camera->ScreenPointToRay(finger.screenPosition));
        TapSelectable* target = hit ? hit->collider->GetComponentInParent<TapSelectable>() : nullptr;
        // A hit on a disabled selectable counts as a miss and deselects the current one.
        if (target && target->isActiveAndEnabled()) {
            target->Select();
        } else if (TapSelectable* selected = current.get()) {
            selected->Deselect();
        }
    }

    Engine& _engine;
    Subscription _taps;
};
}  // namespace

void TapSelectable::OnEnable() {
    Engine::Current().Service<TapSelection>();
}

void TapSelectable::OnDisable() {
    // A hidden object is no longer selected; its listeners are going away with it, so quietly.
    _selected = false;
}

void TapSelectable::Select() {
    TapSelection& selection = Engine::Current().Service<TapSelection>();
    TapSelectable* before = selection.current.get();
    // Runs before the new flag is set, so Deselected listeners find neither object selected.
    // Selecting the same object again skips this.
    if (before && before != this) before->Deselect();
    _selected = true;
    selection.current = this;
    Selected.Raise(this);
}

void TapSelectable::Deselect() {
    // Since current is not cleared, repeated taps on empty ground come here again; this check
    // keeps Deselected to one raise per selection.
    if (!_selected) return;
    _selected = false;
    Deselected.Raise(this);
}

}  // namespace hive
