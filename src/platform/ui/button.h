#pragma once
// Button: clicked by a tap that goes down and lifts on it (on any graphic of its object or
// below it that takes touches). A button that is not interactable still takes the touch,
// so nothing behind it reacts, but does not click.
#include "platform/engine.h"

namespace hive {

class Button : public Component {
    HIVE_COMPONENT(Button)
  public:
    void Reflect(FieldVisitor& v) override { v("_interactable", _interactable); }

    bool interactable() const { return _interactable; }
    void SetInteractable(bool interactable) { _interactable = interactable; }

    // Raises onClick if the button is interactable and live; taps come through here, and
    // the autoplayer may call it too.
    void Click();

    // The click listeners, in the order they subscribed.
    Event<> onClick;

  private:
    bool _interactable = true;
};

}  // namespace hive
