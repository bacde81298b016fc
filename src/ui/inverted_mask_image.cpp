/*
 * Flips the stencil comparison of the base image's material to NotEqual and returns the result.
 */
#include "ui/inverted_mask_image.h"

namespace hive {

HIVE_REGISTER_COMPONENT(InvertedMaskImage);

UiMaterial InvertedMaskImage::MaterialForRendering() const {
    UiMaterial material = UiImage::MaterialForRendering();
    material.stencilComp = StencilComparison::NotEqual;
    return material;
}

}  // namespace hive
