#pragma once
// TapSelectable: makes its object selectable by a tap. A tap that the UI did not take is
// cast as a ray from the main camera through the finger; the nearest collider hit selects
// the TapSelectable on its object (or the nearest one above it), raising Selected on every
// such tap, and deselects the one selected before. A tap that hits nothing selectable
// deselects the current one. One object is selected at a time.
#include "platform/engine.h"

namespace hive {

class TapSelectable : public Component {
    HIVE_COMPONENT(TapSelectable)
  public:
    void OnEnable() override;
    void OnDisable() override;

    bool isSelected() const { return _selected; }
    // Selects it (deselecting the one selected before) and raises Selected, as a tap does.
    void Select();
    // Raises Deselected if it was selected.
    void Deselect();

    Event<TapSelectable*> Selected;
    Event<TapSelectable*> Deselected;

  private:
    bool _selected = false;
};

}  // namespace hive
