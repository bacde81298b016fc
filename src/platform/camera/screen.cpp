/*
 * Stores a new drawable size and raises the event only when it really differs.
 */
#include "platform/camera/screen.h"

namespace hive {

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (width == _width && height == _height) return;
    _width = width;
    _height = height;
    resized.Raise();
}

}  // namespace hive
