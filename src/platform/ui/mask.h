#pragma once
// Mask: on an object with a graphic, limits what is drawn below it to that graphic's
// shape (through the stencil); touches below it are clipped the same way.
#include "platform/engine.h"

namespace hive {

class Mask : public Component {
    HIVE_COMPONENT(Mask)
  public:
    void Reflect(FieldVisitor& v) override { v("_showMaskGraphic", _showMaskGraphic); }
    // False: the mask's own graphic only shapes the stencil and is not seen.
    bool showMaskGraphic() const { return _showMaskGraphic; }
    void SetShowMaskGraphic(bool show) { _showMaskGraphic = show; }

  private:
    bool _showMaskGraphic = true;
};

}  // namespace hive
