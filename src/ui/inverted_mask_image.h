#pragma once
// InvertedMaskImage: an image drawn only where the mask above it has not drawn, the
// inverse of a masked image (the dark frame around a tutorial's highlighted hole).
// Touches follow the same rule, so it takes taps only where it shows.
#include "platform/ui/ui_image.h"

namespace hive {

class InvertedMaskImage : public UiImage {
    HIVE_COMPONENT(InvertedMaskImage)
  public:
    UiMaterial MaterialForRendering() const override;
};

}  // namespace hive
