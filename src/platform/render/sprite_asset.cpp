/*
 * Registers the .png loader, which decodes a file into an Image and moves it into a SpriteAsset;
 * an unreadable or empty picture gives null and an error text for Resources::Find to pass on.
 */
#include "platform/render/sprite_asset.h"

#include "platform/log.h"
#include "platform/resources.h"

namespace hive {

void RegisterSpriteLoader(Resources& resources) {
    resources.RegisterLoader(
        ".png",
        [](const std::string& path, const std::string& name, std::string& error) -> std::unique_ptr<Asset> {
            Image image;
            if (!LoadImageFile(path, image) || image.empty()) {
                error = Str("sprite \"", name, "\" (", path, ") is not a readable picture");
                return nullptr;
            }
            return std::make_unique<SpriteAsset>(std::move(image));
        });
}

}  // namespace hive
