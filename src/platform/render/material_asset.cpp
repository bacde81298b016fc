/*
 * Registers MaterialAsset so that data files can name it as their type.
 */
#include "platform/render/material_asset.h"

namespace hive {

HIVE_REGISTER_DATA_ASSET(MaterialAsset);

}  // namespace hive
