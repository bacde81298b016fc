#pragma once
// An RGBA8 picture in memory, rows from the top (as PNG files and people read them).
// Screenshots, golden images and sprite files all pass through it.
#include <cstdint>
#include <string>
#include <vector>

namespace hive {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, top row first

    bool empty() const { return width <= 0 || height <= 0; }
    const uint8_t* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// False (and an error in the log naming the file) when the file cannot be written.
bool WritePng(const std::string& path, const Image& image);
// False (and an error naming the file) when it is missing or not a picture.
bool LoadImageFile(const std::string& path, Image& out);

}  // namespace hive
