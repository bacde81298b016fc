/*
 * Moves RGBA8 pictures between memory and files through stb, logging the path on failure.
 */
#include "platform/render/image.h"

#include "platform/log.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace hive {

bool WritePng(const std::string& path, const Image& image) {
    // The cast comes first so that the byte count is computed in size_t, not int; a shorter buffer
    // would be read past its end.
    if (image.empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
        Log::Error(Str("render: no picture to write to ", path));
        return false;
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4)) {
        Log::Error(Str("render: cannot write ", path));
        return false;
    }
    return true;
}

bool LoadImageFile(const std::string& path, Image& out) {
    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes stb convert to RGBA whatever the file holds; out is written only
    // after a successful read.
    stbi_uc* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!data) {
        Log::Error(Str("render: cannot read picture ", path, ": ", stbi_failure_reason()));
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace hive
